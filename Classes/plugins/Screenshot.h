// Shares a picture of the current screen: captures it into "<milliseconds>.jpg" of the writable
// directory and hands the file with a caption to the social network's photo share. The
// capture's outcome is the custom event "event_capture_done" or "event_capture_error", so a
// result screen can restore its buttons or show an error. Main thread only.
#pragma once

#include <string>

class Screenshot {
public:
    static constexpr char EVENT_CAPTURE_DONE[] = "event_capture_done";
    static constexpr char EVENT_CAPTURE_ERROR[] = "event_capture_error";

    static Screenshot* shared();

    // deferred: the capture runs on the main thread after the current frame's work, so that the
    // caller's last changes (buttons hidden, a share banner shown) are in the picture.
    void sharing(const std::string& caption, bool deferred);
    void afterCaptured(bool succeeded, const std::string& path);

    const std::string& lastFileName() const { return fileName; }
    const std::string& lastCaption() const { return caption; }

private:
    Screenshot() = default;
    void capture(const std::string& text);

    std::string fileName;
    std::string caption;
};
