#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

namespace tovren::shell {

// Owns one reference to a GObject.
template <typename T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  // Takes over a reference the caller already owns.
  static GObjectPtr adopt(T* object) { return GObjectPtr(object); }
  // Adds a reference of our own.
  static GObjectPtr retain(T* object) {
    if (object) g_object_ref(object);
    return GObjectPtr(object);
  }
  GObjectPtr(const GObjectPtr& other) : object_(other.object_) {
    if (object_) g_object_ref(object_);
  }
  GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~GObjectPtr() {
    if (object_) g_object_unref(object_);
  }
  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  explicit GObjectPtr(T* object) : object_(object) {}
  T* object_ = nullptr;
};

// Owns one value that GLib or WebKit frees with `Free`, for the types that are not GObjects:
// GOwned<GUri, g_uri_unref>, GOwned<GError, g_error_free>.
template <auto Free>
struct GFreeWith {
  template <typename T>
  void operator()(T* value) const {
    Free(value);
  }
};
template <typename T, auto Free>
using GOwned = std::unique_ptr<T, GFreeWith<Free>>;

// Owns a string allocated by GLib.
using GCharPtr = GOwned<char, g_free>;

}  // namespace tovren::shell
