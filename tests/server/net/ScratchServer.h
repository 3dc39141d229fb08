// The real server binary on scratch folders of its own (a small content tree, a match bank, a
// data folder and a log, all removed afterwards), started at once.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "server/QuestionFiles.h"
#include "server/ServerProcess.h"
#include "server/TestBackend.h"

namespace servertest {

// The folders come first, so that they exist before the process starts and outlive it.
struct ScratchFolders {
    explicit ScratchFolders(const std::string& name) {
        const std::string tag = name + "-" + std::to_string(::getpid());
        content = makeContentDir("qv-proc-content-" + name, 5).string();
        match = makeContentDir("qv-proc-match-" + name, 5).string();
        data = (std::filesystem::temp_directory_path() / ("qv-proc-data-" + tag)).string();
        logPath = (std::filesystem::temp_directory_path() / ("qv-proc-log-" + tag)).string();
        std::filesystem::remove_all(data);
        std::filesystem::remove(logPath);
    }
    ~ScratchFolders() {
        for (const std::string& folder : {data, content, match}) std::filesystem::remove_all(folder);
        std::filesystem::remove(logPath);
    }
    std::string content, match, data, logPath;
};

class ScratchServer : public ScratchFolders, public ServerProcess {
public:
    explicit ScratchServer(const std::string& name, std::vector<std::string> settings = {},
                           ProcessLimits limits = {})
        : ScratchFolders(name), ServerProcess(QV_SERVER_BINARY, withFolders(std::move(settings)), logPath) {
        // The test's own clients read with the client's reader, which logs every frame.
        engine::setLogToStderr(false);
        setLimits(limits);
        start();
    }
    ~ScratchServer() {
        stop(SIGTERM);
        engine::setLogToStderr(true);
    }

    bool started() const { return gamePort() > 0; }
    // Sends SIGTERM and returns the exit status (-1 when it did not end in time).
    int terminate() { return stop(SIGTERM); }

private:
    std::vector<std::string> withFolders(std::vector<std::string> settings) const {
        std::vector<std::string> all = {"--data-dir", data, "--content-dir", content, "--match-dir", match};
        all.insert(all.end(), settings.begin(), settings.end());
        for (const std::string& setting : backendSettings()) all.push_back(setting);
        return all;
    }
};

}  // namespace servertest
