// The content web service's paths served from a directory that the test fills, on loopback.
#pragma once

#include "engine/network/TestHttpServer.h"

#include <filesystem>
#include <fstream>
#include <regex>

namespace content_test {

// Each route turns a request path into a file name below the directory. A test decides the answer
// by writing that file or leaving it out, which gives a 404.
class ContentServer : public testing_support::TestHttpServer {
public:
    explicit ContentServer(std::filesystem::path directory) : directory_(std::move(directory))
    {
        route(R"(/tesvo/language/get)", [](const std::smatch&) { return std::string("lang.pack"); });
        route(R"(/tesvo/localized/get/(\d+))", [](const std::smatch& m) { return "localized/" + number(m[1]) + ".localized"; });
        route(R"(/tesvo/message/get/(\d+))", [](const std::smatch& m) { return "message/" + number(m[1]) + ".plist"; });
        route(R"(/tesvo/question/get/(\d+))", [](const std::smatch& m) { return "question/" + number(m[1]) + ".db"; });
        route(R"(/tesvo/image/(\d+)\.png)", [](const std::smatch& m) { return "image/" + number(m[1]) + ".png"; });
        // The character class has no slash, so only names directly under files/ match.
        route(R"(/files/([A-Za-z0-9._-]+))", [](const std::smatch& m) { return "files/" + m[1].str(); });
    }

private:
    // Going through an int drops leading zeros, so "007" asks for the file of 7. Numbers must fit
    // an int, as stoi throws beyond that.
    static std::string number(const std::string& digits) { return std::to_string(std::stoi(digits)); }

    void route(const char* pattern, std::function<std::string(const std::smatch&)> fileFor)
    {
        // The handler runs long after route has returned, so it keeps its own copies of the
        // pattern and the naming function.
        server().Get(pattern, [this, pattern = std::string(pattern), fileFor](const httplib::Request& request, httplib::Response& response) {
            std::smatch match;
            std::regex expression(pattern);
            // The match holds iterators into this string, so it must live until fileFor has used
            // the captured groups.
            std::string path = request.path;
            if (!std::regex_match(path, match, expression)) {
                response.status = 404;
                return;
            }
            // Opened anew for each request, so a test can change the content between two requests.
            std::ifstream in(directory_ / fileFor(match), std::ios::binary);
            if (!in) {
                response.status = 404;
                return;
            }
            response.set_content(std::string(std::istreambuf_iterator<char>(in), {}), "application/octet-stream");
        });
    }

    std::filesystem::path directory_;
};

} // namespace content_test
