// The generated profile pictures and cover pictures of the sandbox's users: drawn from the id
// (the same id always gives the same picture) in the game's palette, written once into the
// data folder and served from there.
#pragma once

#include <mutex>
#include <string>

namespace sandbox {

class SocialPictures {
public:
    explicit SocialPictures(std::string folder);
    // The PNG file of the user's profile picture or of a cover, drawn on first use; empty when
    // the id has characters other than letters and digits or the file cannot be written.
    std::string profileFile(const std::string& userId);
    std::string coverFile(const std::string& coverId);
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
    std::mutex mutex_;
};

}  // namespace sandbox
