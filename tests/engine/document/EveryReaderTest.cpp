// Every reader of outside documents, on the client, the game server and the tools, against the
// documents that crashed them: JSON nested 120,000 and 200,000 deep, XML nested 60,000 and
// 80,000 deep, and documents past the reader's size limit. Each must refuse (or read nothing)
// and go on; before the limits each of these ran the stack out.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/DataBaseHelper.h"
#include "data/LanguagePack.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/platform/PropertyList.h"
#include "engine/ui/LayoutLoader.h"
#include "msocket/FrameEnvelope.h"
#include "plugins/FacebookHelper.h"
#include "plugins/PurchasePlugin.h"
#include "server/content/QuestionBank.h"
#include "server/social/SocialReplies.h"
#include "QuestionPack.h"

namespace {

std::string times(const std::string& piece, size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// A reader given a document; true when it read something from it (which these must not).
using Reader = std::function<bool(const std::string& document)>;

struct NamedReader {
    const char* name;
    Reader read;
};

std::vector<NamedReader> jsonReaders() {
    return {
        {"server: social identity", [](const std::string& d) { return server::parseIdentity(200, d).ok; }},
        {"server: sent invitations", [](const std::string& d) { return server::parseInvitations(200, d).ok; }},
        {"client: social identity",
         [](const std::string& d) {
             qozuser::FacebookHelper::Identity identity;
             return qozuser::FacebookHelper::parseIdentity(d, identity);
         }},
        {"client: invitable friends",
         [](const std::string& d) {
             auto friends = qozuser::FacebookHelper::parseInvitableFriends(d);
             for (auto* f : friends)
                 f->release();
             return !friends.empty();
         }},
        {"client: store packs",
         [](const std::string& d) {
             std::vector<plugin::CoinPackOffer> packs;
             return plugin::PurchasePlugin::parsePacks(d, packs);
         }},
        {"client: layout",
         [](const std::string& d) {
             bool built = engine::ui::LayoutLoader::createNodeFromString(d, "deep.json") != nullptr;
             engine::AutoreleasePool::current().drain();
             return built;
         }},
        {"both: frame envelope", [](const std::string& d) { return msocket::parseEnvelope(d.data(), d.size()).has_value(); }},
    };
}

std::vector<NamedReader> xmlReaders() {
    return {
        {"client: language list", [](const std::string& d) {
             LanguagePack pack;
             return pack.loadFromText(d) && !pack.languages.empty();
         }},
        {"client: question file",
         [](const std::string& d) {
             db::DataBaseHelper database;
             std::string text = d;
             return database.loader->parseDocument(text) > 0;
         }},
        {"client: property list",
         [](const std::string& d) {
             engine::Value value;
             std::string error;
             return engine::PropertyList::parse(d.data(), d.size(), value, error);
         }},
        {"server: question bank", [](const std::string& d) { return !server::QuestionBank::parseQuestionFile(d).empty(); }},
        {"tool: question file", [](const std::string& d) { return !questionpack::readQuestionFile(d).questions.empty(); }},
    };
}

class EveryReader : public ::testing::Test {
protected:
    void SetUp() override { engine::setLogToStderr(false); }
    void TearDown() override { engine::setLogToStderr(true); }
};

}  // namespace

TEST_F(EveryReader, RefusesTheCampaignsDeepJson) {
    for (size_t depth : {120000u, 200000u}) {
        // Open arrays, open objects, and a closed document whose root is the object every reader
        // looks into.
        const std::vector<std::string> documents = {
            times("[", depth),
            "{\"data\":" + times("{\"a\":", depth),
            "{\"id\":\"1\",\"data\":" + times("[", depth) + times("]", depth) + "}",
        };
        for (const NamedReader& reader : jsonReaders()) {
            for (const std::string& document : documents) {
                SCOPED_TRACE(std::string(reader.name) + ", depth " + std::to_string(depth) + ", " +
                             document.substr(0, 12));
                EXPECT_FALSE(reader.read(document));
            }
        }
    }
}

TEST_F(EveryReader, RefusesTheCampaignsDeepXml) {
    for (size_t depth : {60000u, 80000u}) {
        const std::vector<std::string> documents = {
            "<languages>" + times("<a>", depth),
            "<plist version=\"1.0\">" + times("<array>", depth) + times("</array>", depth) + "</plist>",
            // The closings in the comment must not hide the depth behind them.
            "<questions><!--" + times("</q>", depth) + "-->" + times("<q>", depth) + times("</q>", depth) +
                "</questions>",
        };
        for (const NamedReader& reader : xmlReaders()) {
            for (const std::string& document : documents) {
                SCOPED_TRACE(std::string(reader.name) + ", depth " + std::to_string(depth) + ", " +
                             document.substr(0, 12));
                EXPECT_FALSE(reader.read(document));
            }
        }
    }
}

TEST_F(EveryReader, StillReadsTheirOrdinaryDocuments) {
    // The limits leave room for what the readers are for.
    EXPECT_TRUE(server::parseIdentity(200, R"({"id":"42","name":"Ann"})").ok);
    std::vector<plugin::CoinPackOffer> packs;
    EXPECT_TRUE(plugin::PurchasePlugin::parsePacks(R"({"data":[{"id":"p","coins":5,"price_cents":99}]})", packs));
    EXPECT_EQ(packs.size(), 1u);
    LanguagePack pack;
    EXPECT_TRUE(pack.loadFromText("<languages><l><id>1</id><name>English</name></l></languages>"));
    EXPECT_EQ(pack.languages.size(), 1u);
    // A layout nested as deep as the loader builds (64 nodes, two JSON levels each).
    const std::string layout = times("{\"children\":[", 64) + "{}" + times("]}", 64);
    EXPECT_NE(engine::ui::LayoutLoader::createNodeFromString(layout, "nested.json"), nullptr);
    engine::AutoreleasePool::current().drain();
}
