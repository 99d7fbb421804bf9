#include "gtk/scheme.h"

#include <exception>
#include <string>

#include <libsoup/soup.h>

#include "core/config.h"
#include "core/responder.h"

namespace velmora {
namespace {

void log_fallback(const std::string& line) { g_debug("%s", line.c_str()); }

void answer(WebKitURISchemeRequest* request, gpointer data) {
    const auto* assets = static_cast<const AssetTable*>(data);
    SchemeResponse response;
    try {
        response = respond(webkit_uri_scheme_request_get_uri(request), *assets, log_fallback);
    } catch (const std::exception& e) {  // never let an exception cross into WebKit
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_FAILED, "%s", e.what());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }

    const gsize length = response.body.size();
    auto* body = new std::string(std::move(response.body));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), length, [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);

    WebKitURISchemeResponse* reply = webkit_uri_scheme_response_new(stream, static_cast<gint64>(length));
    g_object_unref(stream);
    webkit_uri_scheme_response_set_status(reply, static_cast<guint>(response.status), nullptr);
    webkit_uri_scheme_response_set_content_type(reply, response.content_type.c_str());
    // set_http_headers replaces every header, so Content-Type is part of the set.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& header : response.headers) {
        soup_message_headers_append(headers, header.name.c_str(), header.value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(reply, headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, reply);
    g_object_unref(reply);
}

}  // namespace

void register_builtin_scheme(WebKitWebContext* context, const AssetTable& assets) {
    webkit_web_context_register_uri_scheme(context, config::kScheme, answer,
                                           const_cast<AssetTable*>(&assets), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, config::kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, config::kScheme);
}

}  // namespace velmora
