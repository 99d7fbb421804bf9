// Ownership in GLib code: references and GLib allocations held by C++
// objects, and C++ objects handed through a C callback's user data.
//
//   Ref<JSCValue> v = adopt(jsc_value_new_null(context));   // unreffed at scope end
//   g_signal_connect_data(..., handed(std::move(state)), destroy_closure<State>, ...);
//   auto state = reclaim<State>(data);                      // in a one-shot callback
#pragma once

#include <memory>

#include <glib-object.h>

namespace velmora {

struct ObjectUnref {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};

// One reference to a GObject.
template <class T>
using Ref = std::unique_ptr<T, ObjectUnref>;

// Takes over a reference the caller owns (a "transfer full" return value).
template <class T>
Ref<T> adopt(T* object) {
    return Ref<T>(object);
}

// Takes a new reference to an object the caller does not own.
template <class T>
Ref<T> share(T* object) {
    return Ref<T>(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

template <class T>
std::shared_ptr<T> shared_ref(T* object) {
    return std::shared_ptr<T>(object ? static_cast<T*>(g_object_ref(object)) : nullptr, ObjectUnref{});
}

// Hands an object to C code as callback data; the callback (or the
// destroy notification) takes it back with reclaim() or destroy<T>.
template <class T>
gpointer handed(std::unique_ptr<T> owned) {
    return owned.release();
}

template <class T>
std::unique_ptr<T> reclaim(gpointer data) {
    return std::unique_ptr<T>(static_cast<T*>(data));
}

template <class T>
void destroy(gpointer data) {
    delete static_cast<T*>(data);
}

template <class T>
void destroy_closure(gpointer data, GClosure*) {
    delete static_cast<T*>(data);
}

}  // namespace velmora
