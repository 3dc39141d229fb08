#include "server/http/ContentService.h"

#include <httplib.h>

#include <fstream>
#include <sstream>

#include "engine/base/Log.h"
#include "server/storage/Storage.h"

namespace server {
namespace {

// A decimal id of at most 9 digits, read as a number so that "007" and "7" name the same file.
std::optional<long> numericId(const std::string& digits) {
    if (digits.empty() || digits.size() > 9) return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    return std::stol(digits);
}

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
}

std::string contentType(const std::string& file) {
    auto ends = [&](const char* suffix) {
        std::string s(suffix);
        return file.size() >= s.size() && file.compare(file.size() - s.size(), s.size(), s) == 0;
    };
    if (ends(".png")) return "image/png";
    if (ends(".php")) return "text/html; charset=utf-8";
    if (ends(".plist") || ends(".pack") || ends(".db")) return "application/xml";
    return "text/plain; charset=utf-8";
}

}  // namespace

std::optional<std::string> contentFileForPath(const std::string& path) {
    if (path == "/tesvo/language/get") return std::string("lang.pack");
    if (path == "/tesvo/html/news.php") return std::string("html/news.php");
    if (path == "/tesvo/html/ads.php") return std::string("html/ads.php");
    if (path == "/plumo/app.php") return std::string("plumo/app.php");
    struct Pattern {
        const char* prefix;
        const char* suffix;
        const char* folder;
        const char* extension;
        size_t minDigits;
    };
    static const Pattern patterns[] = {
        {"/tesvo/localized/get/", "", "localized/", ".localized", 1},
        {"/tesvo/message/get/", "", "message/", ".plist", 1},
        {"/tesvo/question/get/", "", "question/", ".db", 2},
        {"/tesvo/image/", ".png", "image/", ".png", 1},
    };
    for (const Pattern& p : patterns) {
        std::string prefix = p.prefix, suffix = p.suffix;
        if (path.size() <= prefix.size() + suffix.size() || path.compare(0, prefix.size(), prefix) != 0) continue;
        if (!suffix.empty() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
        std::string digits = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
        if (digits.size() < p.minDigits) return std::nullopt;
        std::optional<long> id = numericId(digits);
        if (!id) return std::nullopt;
        return std::string(p.folder) + std::to_string(*id) + p.extension;
    }
    return std::nullopt;
}

ContentService::ContentService(std::string contentDir, Storage& storage)
    : contentDir_(std::move(contentDir)), storage_(storage) {}

ContentService::~ContentService() { stop(); }

int ContentService::start(const std::string& address, int port) {
    http_ = std::make_unique<httplib::Server>();
    http_->set_keep_alive_max_count(100);
    http_->set_read_timeout(5, 0);
    http_->set_write_timeout(5, 0);
    http_->set_payload_max_length(64 * 1024);

    http_->Get("/tepun/register.php", [this](const httplib::Request& request, httplib::Response& response) {
        std::string name = request.get_param_value("name");
        std::string regId = request.get_param_value("regId");
        std::string type = request.get_param_value("type");
        if (regId.empty() || regId.size() > 4096 || name.size() > 256 || type.size() > 32) {
            response.status = 400;
            response.set_content("error: missing or oversized regId, name or type\n", "text/plain");
            return;
        }
        try {
            storage_.storePushToken(name, regId, type);
        } catch (const std::exception& error) {
            engine::log("http: push registration failed: %s", error.what());
            response.status = 500;
            response.set_content("error\n", "text/plain");
            return;
        }
        engine::log("http: push token registered for user %s", name.c_str());
        response.set_content("ok\n", "text/plain");
    });

    http_->Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
        std::optional<std::string> file = contentFileForPath(request.path);
        std::optional<std::string> data;
        if (file) data = readFile(contentDir_ + "/" + *file);
        if (!data) {
            response.status = 404;
            response.set_content("not found\n", "text/plain");
            return;
        }
        if (*file == "lang.pack") {
            // The language list names the flags by "{BASE}"; the client fetches them from where it found us.
            // A Host header with anything but host-name characters is not copied into the XML.
            std::string host = request.get_header_value("Host");
            bool plain = !host.empty() && host.size() < 256 &&
                         host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:[]") ==
                             std::string::npos;
            std::string base = "http://" + (plain ? host : boundHost_);
            std::string out;
            size_t pos = 0;
            for (size_t hit; (hit = data->find("{BASE}", pos)) != std::string::npos; pos = hit + 6)
                out.append(*data, pos, hit - pos).append(base);
            out.append(*data, pos, std::string::npos);
            data = std::move(out);
        }
        response.set_content(*data, contentType(*file).c_str());
    });

    int bound = port == 0 ? http_->bind_to_any_port(address.c_str()) : (http_->bind_to_port(address.c_str(), port) ? port : -1);
    if (bound <= 0) {
        engine::log("http: cannot listen on %s:%d", address.c_str(), port);
        http_.reset();
        return -1;
    }
    boundHost_ = address + ":" + std::to_string(bound);
    thread_ = std::thread([this] { http_->listen_after_bind(); });
    return bound;
}

void ContentService::stop() {
    if (http_) http_->stop();
    if (thread_.joinable()) thread_.join();
    http_.reset();
}

}  // namespace server
