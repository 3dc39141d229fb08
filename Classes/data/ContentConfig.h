// The base address of the content web service (scheme and host, no trailing slash), e.g.
// "http://127.0.0.1:8080". In order of precedence: the environment variable
// QUORVANTA_CONTENT_URL, the line "content_url = ..." of the resource "content.cfg", the default.
#pragma once

#include <mutex>
#include <string>

class ContentConfig {
public:
    static constexpr char DEFAULT_BASE_URL[] = "http://127.0.0.1:8080";
    static constexpr char CONFIG_FILE[] = "content.cfg";
    static constexpr char ENVIRONMENT_VARIABLE[] = "QUORVANTA_CONTENT_URL";

    static ContentConfig& shared();

    // Resolved on first use (the search paths must be set by then) and kept.
    std::string getBaseUrl();
    // Replaces the address (tests, a settings screen); a trailing slash is dropped.
    void setBaseUrl(const std::string& url);
    // Forgets the resolved address so that the next getBaseUrl() reads the sources again.
    void reset();

    // The value of "content_url" in a configuration text, or "" when it has none.
    static std::string parseBaseUrl(const std::string& configText);

private:
    ContentConfig() = default;
    static std::string withoutTrailingSlash(std::string url);

    std::mutex mutex;
    std::string baseUrl;
    bool resolved = false;
};
