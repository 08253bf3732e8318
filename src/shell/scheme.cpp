#include "shell/scheme.h"

#include "config/content_policy.h"
#include "shell/app.h"
#include "shell/core/asset_request.h"
#include "shell/gobject_ptr.h"

#include <libsoup/soup.h>

#include <cstring>
#include <string>
#include <vector>

namespace tovren::shell {

namespace {

// A malformed URI, a wrong host and an unknown asset all end in the same not-found error.
void finishNotFound(WebKitURISchemeRequest* request) {
  const GOwned<GError, g_error_free> error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found"));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

#ifdef TOVREN_TEST_RELAY_ORIGIN
// The test host's interface talks to a loopback relay that the deployment's policy does not name.
const std::vector<std::string> kExtraConnectSources{TOVREN_TEST_RELAY_ORIGIN};
#else
// Normally no extra connect sources join the policy.
const std::vector<std::string> kExtraConnectSources{};
#endif

void onAppRequest(WebKitURISchemeRequest* request, gpointer data) {
  auto* app = static_cast<App*>(data);
  const GOwned<GUri, g_uri_unref> uri(g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr));
  if (!uri) return finishNotFound(request);
  const char* host = g_uri_get_host(uri.get());
  if (!host || std::strcmp(host, "localhost") != 0) return finishNotFound(request);

  auto served = serveAsset(app->context().files, g_uri_get_path(uri.get()));
  if (!served) return finishNotFound(request);

  // g_bytes_new copies the body, so the response no longer depends on served once this function
  // returns.
  const GOwned<GBytes, g_bytes_unref> bytes(g_bytes_new(served->body.data(), served->body.size()));
  const auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  const auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(served->body.size())));
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // WebKit drops stylesheets whose type is missing from explicit headers.
  soup_message_headers_replace(headers, "Content-Type", served->contentType.c_str());
  if (served->html) {
    // Only HTML carries the policy, built from the hashes the asset lookup supplied plus any extra
    // connect sources.
    const std::string policy = config::shellContentPolicyHeader(served->policyHashes, kExtraConnectSources);
    soup_message_headers_replace(headers, "Content-Security-Policy", policy.c_str());
  }
  soup_message_headers_replace(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_content_type(response.get(), served->contentType.c_str());
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void registerAppScheme(WebKitWebContext* context, App& app) {
  // The App goes in as raw data with no destroy function, so it must outlive the web context.
  webkit_web_context_register_uri_scheme(context, "app", onAppRequest, &app, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
}

}  // namespace tovren::shell
