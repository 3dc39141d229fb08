// The content web service: the language list, texts, chat phrases, question files, flags and a
// few static pages from the content folder, and the push-token registration. Only fixed URL
// patterns with numeric ids map to files; a request path is never joined onto the folder.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace server {

class Storage;
class GuardedHttpServer;

// What keeps slow or greedy clients from holding the service: workers, connections per address,
// and deadlines for a request's headers and for each read or write.
struct ContentLimits {
    int threads = 32;
    int connectionsPerAddress = 8;
    int headerSeconds = 5;
    int timeoutSeconds = 5;
};

// The file (relative to the content folder) that a URL path names, or nullopt for every other
// path. Pure, so that the mapping can be checked on its own.
std::optional<std::string> contentFileForPath(const std::string& path);

class ContentService {
public:
    ContentService(std::string contentDir, Storage& storage, ContentLimits limits = {});
    ~ContentService();
    ContentService(const ContentService&) = delete;
    ContentService& operator=(const ContentService&) = delete;

    // Binds and starts serving on its own thread; returns the bound port, or -1 on failure.
    int start(const std::string& address, int port);
    // Stops serving and joins the thread. Safe to call twice.
    void stop();

private:
    std::string contentDir_;
    Storage& storage_;
    ContentLimits limits_;
    std::string boundHost_;
    std::unique_ptr<GuardedHttpServer> http_;
    std::thread thread_;
};

}  // namespace server
