/*
 * Keeps the list of offered languages in memory, backed by a file, and drives the downloads that
 * fill it. Creating the singleton sets the service addresses and reads the kept list; a later
 * download replaces the file, rebuilds the list and then fetches the missing flag pictures. The
 * same bounded XML parse serves both the check of a received list and the real load. Installing a
 * language is a separate chain of three downloads, one after the other, which leaves the list
 * alone. Since loading appends, the list has to be emptied before it is read again.
 */
#include "data/LanguagePack.h"

#include "data/ContentConfig.h"
#include "data/ContentLimits.h"
#include "data/DataBaseLoader.h"
#include "data/Downloader.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/Log.h"
#include "engine/document/BoundedParse.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/PropertyList.h"
#include "engine/scene/Director.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdio>
#include <filesystem>
#include <cstdlib>

// All four are empty until updateLinks() has run, which the first shared() call sees to.
std::string LanguagePack::LANGUAGE_PACK_LINK;
std::string LanguagePack::LOCALIZED_ROOT_LINK;
std::string LanguagePack::CHAT_ROOT_LINK;
std::string LanguagePack::QUESTION_DATABASE_ROOT_LINK;

namespace {

// A missing child gives an empty string. The result is a copy because the node's value points into
// the parsed text, which is gone once the load returns.
std::string childText(rapidxml::xml_node<>* node, const char* name) {
    auto* child = node->first_node(name);
    return child ? std::string(child->value(), child->value_size()) : std::string();
}

std::string writablePath(const std::string& name) {
    return engine::FileUtils::shared().getWritablePath() + name;
}

void dispatch(const char* event) {
    engine::Director::shared().getEventDispatcher()->dispatchCustomEvent(event);
}

// Parses a language list in place and finds its "languages" element; null, with `why`, when the
// text is refused (too large, nested too deeply, not well-formed) or has no such element.
rapidxml::xml_node<>* languagesOf(rapidxml::xml_document<>& doc, std::string& text, std::string& why) {
    // Only the byte limit is set here; the other limits keep their defaults.
    engine::document::Limits limits;
    limits.maxBytes = contentlimits::LANGUAGE_LIST_MAX_BYTES;
    // The parse writes into `text`, and the nodes point there: the string must stay alive and
    // unchanged for as long as `doc` is used.
    if (!engine::document::parseXml<0>(doc, text.data(), text.size(), limits, why))
        return nullptr;
    auto* root = doc.first_node("languages");
    if (!root)
        why = "no languages element";
    return root;
}

}  // namespace

// The list is read while the static is still being built, so nothing reached from initialize() may
// call shared() again.
LanguagePack* LanguagePack::shared() {
    static LanguagePack* instance = [] {
        auto* pack = new LanguagePack();
        pack->initialize();
        return pack;
    }();
    return instance;
}

// The paths begin with a slash and are joined to the base as it stands. The last three also end
// with one, so a language id can be appended directly. The strings are snapshots: after a change
// of the base address they stay old until this runs again.
void LanguagePack::updateLinks() {
    std::string base = ContentConfig::shared().getBaseUrl();
    LANGUAGE_PACK_LINK = base + "/tesvo/language/get";
    LOCALIZED_ROOT_LINK = base + "/tesvo/localized/get/";
    CHAT_ROOT_LINK = base + "/tesvo/message/get/";
    QUESTION_DATABASE_ROOT_LINK = base + "/tesvo/question/get/";
}

LanguagePack::LanguagePack() = default;

LanguagePack::~LanguagePack() {
    unload();
}

void LanguagePack::initialize() {
    updateLinks();
    load();
}

// Does not clear the list first; a caller that reloads must call unload() before it, or every
// language appears twice. A missing file is no error and leaves the list as it is.
void LanguagePack::load() {
    auto& files = engine::FileUtils::shared();
    std::string path = writablePath(LANGUAGE_PACK_FILE_NAME);
    if (!files.isFileExist(path))
        return;
    // A kept list that does not load would fail the same way at every start: it goes, and the
    // start-up fetches a new one.
    std::error_code error;
    // The error_code overload reports a failure without throwing. The size is tested before the
    // file is read, so an oversized file never gets into memory.
    const auto size = std::filesystem::file_size(path, error);
    const bool loaded =
        !error && size <= contentlimits::LANGUAGE_LIST_MAX_BYTES && loadFromText(files.getStringFromFile(path));
    if (!loaded) {
        files.removeFile(path);
        engine::log("lang.pack does not load; dropped, to be downloaded again");
    }
}

// Takes the text by value because parsing modifies it. It is static and builds no LanguageInfo, so
// a refused list leaves the languages in memory untouched.
bool LanguagePack::isLoadable(std::string text, std::string& why) {
    rapidxml::xml_document<> doc;
    auto* root = languagesOf(doc, text, why);
    if (!root)
        return false;
    if (!root->first_node()) {
        why = "no language in the list";
        return false;
    }
    return true;
}

bool LanguagePack::loadFromText(std::string text) {
    rapidxml::xml_document<> doc;
    std::string why;
    auto* root = languagesOf(doc, text, why);
    if (!root) {
        engine::log("lang.pack not read: %s", why.c_str());
        return false;
    }
    auto& files = engine::FileUtils::shared();
    // Visits children of any name; the type test skips text and other non-element nodes, which
    // hold no fields.
    for (auto* node = root->first_node(); node; node = node->next_sibling()) {
        if (node->type() != rapidxml::node_element)
            continue;
        auto* info = new LanguageInfo();
        // Read as a floating-point number and truncated toward zero ("3.9" is 3).
        double id = std::atof(childText(node, "id").c_str());
        // The range is tested before the cast, since converting a double that does not fit is
        // undefined. 3000000000 therefore gives 0, as do a missing or non-numeric id, for which
        // atof returns 0.
        info->id = id >= -2147483648.0 && id <= 2147483647.0 ? static_cast<int32_t>(id) : 0;
        info->name = childText(node, "name");
        info->imageLink = childText(node, "img");
        info->imageFile = std::to_string(info->id) + ".png";
        // A snapshot taken at load time: a picture that arrives later sets imageDone, not this
        // flag.
        info->imageExists = files.isFileExist(writablePath(info->imageFile));
        engine::log("LangObj: id= %d, name= %s, imagelink= %s", info->id, info->name.c_str(), info->imageLink.c_str());
        languages.push_back(info);
    }
    return true;
}

// Pointers obtained from getLanguageInfo() dangle after this, so callers should keep the id rather
// than the pointer.
void LanguagePack::unload() {
    for (LanguageInfo* info : languages)
        delete info;
    languages.clear();
}

// Needs both the file and a non-empty list: a file whose "languages" element has no child elements
// loads without error but gives no language to choose.
bool LanguagePack::verifyInstalled() {
    if (engine::FileUtils::shared().isFileExist(writablePath(LANGUAGE_PACK_FILE_NAME)) && !languages.empty()) {
        engine::log("the file lang.pack existed");
        return true;
    }
    engine::log("file lang pack isn't existed or error");
    return false;
}

bool LanguagePack::verifyChosenLanguageValid(int id) {
    if (getLanguageInfo(id)) {
        engine::log("valid language id: %d", id);
        return true;
    }
    engine::log("language with id: %d isn't valid", id);
    return false;
}

// Returns the first match in file order, or null. The pack keeps ownership.
LanguageInfo* LanguagePack::getLanguageInfo(int id) {
    for (LanguageInfo* info : languages)
        if (info->id == id)
            return info;
    return nullptr;
}

// The position holds only until the list is read again; -1 means the id is not listed.
int LanguagePack::getIndexFromLangId(int id) {
    for (size_t i = 0; i < languages.size(); ++i)
        if (languages[i]->id == id)
            return static_cast<int>(i);
    return -1;
}

// With isLoadable as the check, a bad list counts as a failed download, and both the kept file and
// the list in memory stay as they were. `done` is told about the list only and may run while
// pictures are still on their way.
void LanguagePack::download(std::function<void(bool)> done) {
    qozuser::Downloader::shared()->downloadUnorder(LANGUAGE_PACK_LINK, LANGUAGE_PACK_FILE_NAME, qozuser::TEXT,
                                                   [this, done](bool ok, const std::string&) {
                                                       if (ok) {
                                                           engine::log("download the file lang.pack succeed");
                                                           // The old entries must go first because load()
                                                           // appends to the list.
                                                           unload();
                                                           load();
                                                           // When pictures were requested, the done event is
                                                           // left to checkDownloadImageDone(); with none
                                                           // missing, no callback would ever send it, so it is
                                                           // sent here.
                                                           if (!downloadImageIfNeed())
                                                               dispatch(EVENT_DOWNLOAD_LANG_PACK_DONE);
                                                       }
                                                       if (done)
                                                           done(ok);
                                                   },
                                                   isLoadable);
}

// The result tells the caller whether picture callbacks will follow. The download's own success
// flag is ignored, so a flag picture that fails does not hold back the done event.
bool LanguagePack::downloadImageIfNeed() {
    bool started = false;
    for (LanguageInfo* info : languages) {
        if (info->imageExists) {
            engine::log("Image: %s, existed: %s", info->imageFile.c_str(), "Yes");
            continue;
        }
        engine::log("Download image: %s, link: %s, existed: %s", info->imageFile.c_str(), info->imageLink.c_str(),
                    "No");
        started = true;
        qozuser::Downloader::shared()->downloadUnorder(info->imageLink, info->imageFile, qozuser::IMAGE,
                                                       [this](bool, const std::string& fileName) {
                                                           // The list may have been read again meanwhile: look the
                                                           // language up by file name.
                                                           for (LanguageInfo* language : languages)
                                                               if (language->imageFile == fileName)
                                                                   language->imageDone = true;
                                                           checkDownloadImageDone();
                                                       });
    }
    return started;
}

// Runs after each finished picture, and only the one that completes the set gets past the loop.
// With three languages, one picture on disk and two requested, the first completion returns early
// and the second dispatches.
void LanguagePack::checkDownloadImageDone() {
    for (LanguageInfo* info : languages)
        if (!info->imageExists && !info->imageDone)
            return;
    dispatch(EVENT_DOWNLOAD_LANG_PACK_DONE);
}

// Looks only at the presence of the three files, not their content. When DataBaseLoader drops a
// question file that does not load, this turns false and the language counts as not installed.
bool LanguagePack::checkDatabaseInstalled(int id) {
    auto& files = engine::FileUtils::shared();
    std::string prefix = std::to_string(id);
    if (files.isFileExist(writablePath(prefix + ".db")) && files.isFileExist(writablePath(prefix + ".localized")) &&
        files.isFileExist(writablePath(prefix + ".plist"))) {
        engine::log("database of language with id: %d installed", id);
        return true;
    }
    engine::log("database of language with id: %d isn't install before", id);
    return false;
}

// Pads only the address: id 7 gives "07" and 123 stays "123", while the local files are named
// without padding, as in "7.db". Sixteen bytes hold any 32-bit int with its sign and the final
// zero.
std::string LanguagePack::questionLinkFor(int id) {
    char number[16];
    std::snprintf(number, sizeof number, "%02d", id);
    return QUESTION_DATABASE_ROOT_LINK + number;
}

// Each step starts in the callback of the one before, whether that one succeeded or not. The
// closing event therefore speaks for the question file alone; checkDatabaseInstalled() tells
// whether all three files are there. The lambdas capture by value because this call has long
// returned when they run. The link strings are static and not captured, so a later step uses the
// addresses current at that moment.
void LanguagePack::downloadDatabase(int id) {
    std::string prefix = std::to_string(id);
    std::string localizedName = prefix + ".localized";
    std::string plistName = prefix + ".plist";
    std::string databaseName = prefix + ".db";
    auto* downloader = qozuser::Downloader::shared();
    engine::log("Need to download localized of language with id: %d and saved filename: %s", id, localizedName.c_str());
    downloader->downloadUnorder(
        LOCALIZED_ROOT_LINK + prefix, localizedName, qozuser::TEXT, [=](bool, const std::string&) {
            engine::log("Need to download database of language with id: %d and saved filename: %s", id,
                        plistName.c_str());
            downloader->downloadUnorder(
                CHAT_ROOT_LINK + prefix, plistName, qozuser::TEXT,
                [=](bool, const std::string&) {
                    engine::log("Need to download database of language with id: %d and saved filename: %s", id,
                                databaseName.c_str());
                    downloader->downloadUnorder(
                        questionLinkFor(id), databaseName, qozuser::TEXT,
                        [](bool ok, const std::string&) {
                            dispatch(ok ? EVENT_DATABASE_DOWNLOAD_SUCCEED : EVENT_DATABASE_DOWNLOAD_ERROR);
                        },
                        db::DataBaseLoader::isLoadable);
                },
                [](const std::string& body, std::string& why) {
                    // The parsed phrases are thrown away; only the verdict counts, so that a
                    // property list that can't be parsed does not replace the kept one.
                    engine::Value phrases;
                    return engine::PropertyList::parse(body.data(), body.size(), phrases, why);
                });
        });
}
