#include "gtk/scheme.h"

#include <exception>
#include <string>

#include <libsoup/soup.h>

#include "core/config.h"
#include "core/responder.h"
#include "gtk/owned.h"

namespace velmora {
namespace {

void log_fallback(const std::string& line) { g_debug("%s", line.c_str()); }

void answer(WebKitURISchemeRequest* request, gpointer data) {
    const auto* assets = static_cast<const AssetTable*>(data);
    SchemeResponse response;
    try {
        response = respond(webkit_uri_scheme_request_get_uri(request), *assets, log_fallback);
    } catch (const std::exception& e) {  // never let an exception cross into WebKit
        g_autoptr(GError) error = g_error_new(G_IO_ERROR, G_IO_ERROR_FAILED, "%s", e.what());
        webkit_uri_scheme_request_finish_error(request, error);
        return;
    }

    const gsize length = response.body.size();
    auto body = std::make_unique<std::string>(std::move(response.body));
    const char* text = body->data();
    g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(text, length, destroy<std::string>, handed(std::move(body)));
    Ref<GInputStream> stream = adopt(g_memory_input_stream_new_from_bytes(bytes));

    Ref<WebKitURISchemeResponse> reply =
        adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(length)));
    webkit_uri_scheme_response_set_status(reply.get(), static_cast<guint>(response.status), nullptr);
    webkit_uri_scheme_response_set_content_type(reply.get(), response.content_type.c_str());
    // set_http_headers replaces every header, so Content-Type is part of the set.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& header : response.headers) {
        soup_message_headers_append(headers, header.name.c_str(), header.value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(reply.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, reply.get());
}

}  // namespace

void register_builtin_scheme(WebKitWebContext* context, const AssetTable& assets) {
    webkit_web_context_register_uri_scheme(context, config::kScheme, answer, const_cast<AssetTable*>(&assets), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, config::kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, config::kScheme);
}

}  // namespace velmora
