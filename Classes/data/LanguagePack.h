// The languages that the content service offers (the file "lang.pack" in the writable
// directory), their flag pictures, and the install of one language's content: its texts
// (N.localized), chat phrases (N.plist) and question file (N.db). Every download completes on
// the main thread; results are reported by custom events without user data.
#pragma once

#include "GlobalNames.h"
#include "data/LanguageInfo.h"

#include <functional>
#include <string>
#include <vector>

class LanguagePack {
public:
    static constexpr char LANGUAGE_PACK_FILE_NAME[] = "lang.pack";
    static constexpr const char* EVENT_DOWNLOAD_LANG_PACK_DONE = global::EVENT_DOWNLOAD_LANG_PACK_DONE;
    static constexpr const char* EVENT_DATABASE_DOWNLOAD_SUCCEED = global::DB_DOWNLOAD_SUCCEED;
    static constexpr const char* EVENT_DATABASE_DOWNLOAD_ERROR = global::DB_DOWNLOAD_ERROR;

    // The service addresses: the content base address (ContentConfig) followed by the path.
    // Set when the singleton is created and by updateLinks().
    static std::string LANGUAGE_PACK_LINK;           // + "/tesvo/language/get"
    static std::string LOCALIZED_ROOT_LINK;          // + "/tesvo/localized/get/"
    static std::string CHAT_ROOT_LINK;               // + "/tesvo/message/get/"
    static std::string QUESTION_DATABASE_ROOT_LINK;  // + "/tesvo/question/get/"

    // Created on first use, reading "lang.pack" at once; never destroyed.
    static LanguagePack* shared();
    // Recomputes the links from the current content base address.
    static void updateLinks();

    LanguagePack();
    ~LanguagePack();

    void initialize();
    void load();
    void unload();
    // Parses the text of a "lang.pack" and appends its languages (the fuzz target uses it).
    // False, with a log line, when the text is refused or has no "languages" element.
    bool loadFromText(std::string text);
    // Whether a downloaded list may replace the kept one: it loads and names a language.
    static bool isLoadable(std::string text, std::string& why);

    bool verifyInstalled();
    bool verifyChosenLanguageValid(int id);
    LanguageInfo* getLanguageInfo(int id);
    int getIndexFromLangId(int id);

    void download(std::function<void(bool ok)> done);
    bool downloadImageIfNeed();
    void checkDownloadImageDone();
    bool checkDatabaseInstalled(int id);
    void downloadDatabase(int id);

    // The address of a language's question file: the id with at least two digits ("07").
    static std::string questionLinkFor(int id);

    // Owned, in file order.
    std::vector<LanguageInfo*> languages;
};
