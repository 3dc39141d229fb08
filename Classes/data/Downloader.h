// Fetches content over HTTP into the writable directory and reports the outcome to the
// caller and as the custom events "event_download_succeed" / "event_download_error", whose user
// data is the stored file name as a const char* (valid during the dispatch). Everything after
// the transfer (file write, events, callbacks) runs on the main thread.
//
// File names are relative to the writable directory and may name a sub-folder
// ("facebook-images/42.png"), but a name that is absolute, holds ".." or an empty part, or a
// backslash is refused with a log line and reported as a failed download.
//
// Each download is held to the size limit of its kind (data/ContentLimits.h) as it arrives. A
// caller may also give a check of the received body: a body it refuses is not stored, so the
// file kept from before stays as it was, and the download counts as failed.
#pragma once

#include <functional>
#include <vector>
#include <string>

namespace qozuser {

enum ContentType {
    IMAGE = 0,  // decoded as a picture and saved again as PNG
    TEXT = 1,   // written byte for byte
};

class Downloader {
public:
    // Whether a received body may replace the kept file; `why` says what is wrong with it.
    using Check = std::function<bool(const std::string& body, std::string& why)>;

    static Downloader* shared();

    // One download started at once; several may run together and finish in any order.
    void downloadUnorder(const std::string& url, const std::string& fileName, ContentType type,
                         std::function<void(bool ok, const std::string& fileName)> done, Check check = nullptr);
    // A picture for the social-network component: saved as PNG, loaded into the texture cache,
    // then `done` gets the full path. Failures are only logged.
    void download(const std::string& url, const std::string& fileName, std::function<void(std::string&)> done);

    // Whether a file name stays inside the writable directory (see above).
    static bool isSafeFileName(const std::string& fileName);

private:
    Downloader() = default;
    static void saveImage(const std::vector<char>& body, const std::string& path);
    static void postEvent(const char* name, const std::string& fileName);
};

}  // namespace qozuser
