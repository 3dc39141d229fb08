// Writes DIR/NNN-ScreenName.png of the frame on screen each time a screen change is complete
// (its entry transition has ended). The game screens (a duel, practice, a mission) show their
// content only after a start display of their own: their picture waits for it
// (settleSecondsAfterEntry); a screen left before that leaves no picture. NNN counts from 001 in the order of the changes; the name
// is the running scene's node name, with characters unsafe in a file name replaced by '_'.
#pragma once

#include <string>

namespace client {

class ScreenshotRecorder {
public:
    explicit ScreenshotRecorder(std::string directory);
    ~ScreenshotRecorder();
    ScreenshotRecorder(const ScreenshotRecorder&) = delete;
    ScreenshotRecorder& operator=(const ScreenshotRecorder&) = delete;

    // Makes the directory when missing; false (with `error`) when it cannot be written to.
    bool prepare(std::string& error);
    // Starts writing on every screen change.
    void start();
    int written() const { return written_; }
    // Writes the frame now under the next number and `name` (a dialog, which is no screen
    // change of its own).
    void capture(const std::string& name);

    // "007-Home.png" for the 7th change to the screen "Home".
    static std::string fileName(int number, const std::string& screenName);
    // Game time from a screen's entry to its picture: 0 for the menu screens.
    static float settleSecondsAfterEntry(const std::string& screenName);

private:
    void write(int number, const std::string& screenName);

    std::string directory_;
    int changes_ = 0;
    int written_ = 0;
    int observer_ = 0;
    bool waiting_ = false;
};

}  // namespace client
