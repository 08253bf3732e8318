// The least a GTK + WebKitGTK window needs to show the built interface: the host's frameless RGBA
// window at the same size, dist/ files read from disk through app://localhost, and both shell globals
// with an invoke that rejects. No bridge, no policy, no compression. The start benchmark runs it
// beside the host to tell what the host itself costs.
#include "assets/content_type.h"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string>

namespace {

constexpr int kWidth = 1140;
constexpr int kHeight = 720;
// fileFor compares canonical paths against kDistDir + "/". So kDistDir must be absolute and
// canonical, with no trailing slash, or no file would ever match.
constexpr const char* kDistDir = TOVREN_FLOOR_DIST_DIR;

constexpr const char* kStartScriptFile = TOVREN_FLOOR_START_SCRIPT;

// Holds the one window and its web view. main passes its address to the automation callbacks, so
// it must outlive gtk_main. It does, because it lives in main's frame.
struct Floor {
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
};

// A file below the dist directory for the request path, with the host's fallbacks; nothing for a
// path that leaves the directory or names no file.
std::optional<std::string> fileFor(const std::string& urlPath) {
  // An empty path or "/" means the entry page.
  const std::string key = urlPath.empty() || urlPath == "/" ? "/index.html" : urlPath;
  // The candidates are tried in this order: the path itself, the path plus ".html", the path as a
  // folder's index.html, and finally the root index.html. For example, "/settings" tries
  // /settings, /settings.html, /settings/index.html, then /index.html. So any unknown path that
  // stays inside the folder gets the entry page.
  for (const std::string& candidate : {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
    // Skipping the leading "/" makes the candidate relative to kDistDir. Canonicalizing folds away
    // "." and ".." before the prefix check, so "/../x" resolves outside the folder.
    char* path = g_canonicalize_filename(candidate.c_str() + 1, kDistDir);
    std::string resolved = path;
    g_free(path);
    const std::string root = std::string(kDistDir) + "/";
    // A candidate that leaves the folder ends the search at once; no later fallback is tried for
    // it.
    if (resolved.compare(0, root.size(), root) != 0) return std::nullopt;
    // Only regular files count. A folder named by the path falls through to the next candidate,
    // such as its index.html.
    if (g_file_test(resolved.c_str(), G_FILE_TEST_IS_REGULAR)) return resolved;
  }
  return std::nullopt;
}

// Every failure reaches the page as one G_IO_ERROR_NOT_FOUND error, whatever its cause.
void finishNotFound(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void onAppRequest(WebKitURISchemeRequest* request, gpointer) {
  // A URI that does not parse is answered as not found.
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return finishNotFound(request);
  const char* host = g_uri_get_host(uri);
  const bool ours = host && std::strcmp(host, "localhost") == 0;
  // The path is copied into a std::string here because the string g_uri_get_path returns belongs
  // to `uri`, which is released on the next line.
  const std::string path = g_uri_get_path(uri);
  g_uri_unref(uri);
  const auto file = ours ? fileFor(path) : std::nullopt;
  gchar* contents = nullptr;
  gsize length = 0;
  if (!file || !g_file_get_contents(file->c_str(), &contents, &length, nullptr)) return finishNotFound(request);

  // g_bytes_new_take takes ownership of `contents`, so the buffer is never freed on its own.
  GBytes* bytes = g_bytes_new_take(contents, length);
  // This is the file's path below the dist folder, with its leading "/". For example, kDistDir +
  // "/assets/app.css" gives "/assets/app.css". The content type is chosen from this name and the
  // file's bytes.
  const std::string servedKey = file->substr(std::strlen(kDistDir));
  const std::string type(tovren::assets::contentTypeFor(
      std::span(static_cast<const std::uint8_t*>(g_bytes_get_data(bytes, nullptr)), length), servedKey));
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  // The response states its exact length, taken from the bytes that were read.
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(length));
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // WebKit drops stylesheets whose type is missing from explicit headers.
  soup_message_headers_replace(headers, "Content-Type", type.c_str());
  // The same type goes both into the response's own content type and into the explicit headers set
  // below.
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  // The request has been finished with the response, so this function now releases its own
  // references to the response, the stream and the bytes.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// When an automation session asks for a view, it gets the existing one. The driver therefore
// controls the single window this program shows.
WebKitWebView* onAutomationCreateView(WebKitAutomationSession*, gpointer data) {
  return static_cast<Floor*>(data)->view;
}

void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  g_signal_connect(session, "create-web-view", G_CALLBACK(onAutomationCreateView), data);
}

}  // namespace

int main(int argc, char** argv) {
  // Starting at argv + min(argc, 1) skips the program name. If argc is 0 the range is empty and
  // automation stays off.
  const bool automation = std::any_of(argv + std::min(argc, 1), argv + argc,
                                      [](const char* arg) { return std::strcmp(arg, "--automation") == 0; });
  // gtk_init_check fails when no display can be opened. The message then names the DISPLAY value,
  // or prints an empty one if it is unset.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = g_getenv("DISPLAY");
    g_printerr("cannot open display: %s\n", display ? display : "");
    return 1;
  }
  gchar* startScript = nullptr;
  // The start script is required. Without it the program exits with 1 before creating any window.
  if (!g_file_get_contents(kStartScriptFile, &startScript, nullptr, nullptr)) {
    g_printerr("cannot read %s\n", kStartScriptFile);
    return 1;
  }
  Floor floor;
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "app", onAppRequest, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
  if (automation) {
    // Automation is allowed only when --automation was passed. The signal handler gets &floor so
    // it can return the view.
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(onAutomationStarted), &floor);
  }

  floor.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(floor.window), kWidth, kHeight);
  gtk_window_set_decorated(GTK_WINDOW(floor.window), FALSE);
  // The RGBA visual is used only if the screen offers one. Otherwise the window stays opaque.
  if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(floor.window)))
    gtk_widget_set_visual(floor.window, visual);
  // An app-paintable window leaves its background to the view, so GTK paints nothing under the
  // transparent page.
  gtk_widget_set_app_paintable(floor.window, TRUE);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Injecting into the top frame at document start makes the script's globals exist before any
  // script of the page runs.
  WebKitUserScript* script = webkit_user_script_new(startScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  // The content manager now holds the script, so this function's reference and the file text can
  // go.
  webkit_user_script_unref(script);
  g_free(startScript);
  // is-controlled-by-automation is a construct-time property, so it must be set here in
  // g_object_new, together with the context and the content manager.
  floor.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "is-controlled-by-automation", automation ? TRUE : FALSE,
                                            nullptr));
  g_object_unref(content);
  g_object_unref(context);  // the view holds its own reference
  // A fully transparent view background, together with the RGBA visual, lets the page's
  // transparent areas show the desktop behind the window.
  const GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(floor.view, &clear);
  // A page that asks to close its window (the view's "close" signal) closes the GTK window. Its
  // "destroy" then ends gtk_main below.
  g_signal_connect(floor.view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer window) {
                     gtk_window_close(GTK_WINDOW(window));
                   }),
                   floor.window);
  gtk_container_add(GTK_CONTAINER(floor.window), GTK_WIDGET(floor.view));
  g_signal_connect(floor.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  // The load starts before the window is shown. fileFor maps this URI to dist's index.html.
  webkit_web_view_load_uri(floor.view, "app://localhost/index.html");
  gtk_widget_show_all(floor.window);
  gtk_widget_grab_focus(GTK_WIDGET(floor.view));
  gtk_main();
  return 0;
}
