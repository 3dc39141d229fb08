// The client's receive path: socket reads cut at fuzzer-chosen points, through the frame
// reader and the handler map into response objects whose parse reads every separator level.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "FuzzReads.h"
#include "engine/base/Log.h"
#include "msocket/FrameFormat.h"
#include "msocket/FrameReader.h"
#include "msocket/IResponse.h"
#include "msocket/MessageText.h"

namespace {

// Sections of records of fields, as the list replies are laid out.
class ListResponse : public msocket::IResponse {
public:
    IResponse* parse(bool ok, std::string body) override {
        auto* response = new ListResponse;
        if (!ok) {
            response->message = body;
            return response;
        }
        for (const std::string& section : msocket::split(body, msocket::SEP_SECTION)) {
            for (const std::string& record : msocket::split(section, msocket::SEP_RECORD)) {
                const auto fields = msocket::split(record, msocket::SEP_FIELD);
                response->total += msocket::toLong(msocket::pieceAt(fields, 0));
                response->names += msocket::pieceAt(fields, 1);
                response->flags += msocket::toFlag(msocket::pieceAt(fields, 2));
            }
        }
        return response;
    }
    long total = 0;
    int flags = 0;
    std::string names;
};

// Fixed fields of a flat body, as the login reply is read.
class FieldsResponse : public msocket::IResponse {
public:
    IResponse* parse(bool ok, std::string body) override {
        auto* response = new FieldsResponse;
        if (!ok) {
            return response;
        }
        const auto fields = msocket::split(body, msocket::SEP_FIELD);
        response->userId = msocket::toLong(msocket::pieceAt(fields, 0));
        response->name = msocket::pieceAt(fields, 1);
        response->level = msocket::toInt(msocket::pieceAt(fields, 3));
        response->avatar = msocket::pieceAt(fields, 5);
        return response;
    }
    long userId = 0;
    int level = 0;
    std::string name;
    std::string avatar;
};

// A reply without body fields.
class EmptyResponse : public msocket::IResponse {
public:
    IResponse* parse(bool, std::string) override { return new EmptyResponse; }
};

// The prototypes live as long as the process, as the controller's do; nothing releases them.
struct Prototypes {
    ListResponse list;
    FieldsResponse fields;
    EmptyResponse empty;
};

std::map<int, msocket::IResponse*>& handlers() {
    static Prototypes prototypes;
    static std::map<int, msocket::IResponse*> map = [] {
        engine::setLogToStderr(false);
        // Short reads print their bytes; keep the fuzzer's console readable.
        std::freopen("/dev/null", "w", stdout);
        return std::map<int, msocket::IResponse*>{
            {60, &prototypes.list},    {300006, &prototypes.list},  {100001, &prototypes.fields},
            {300005, &prototypes.fields}, {9999, &prototypes.empty}, {1103, &prototypes.empty},
        };
    }();
    return map;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    msocket::FrameReader reader(handlers(), [](msocket::IResponse* response) {
        if (handlers().count(response->msgId) == 0) {
            std::abort();  // only mapped codes may come out
        }
        response->release();
    });
    fuzzreads::forEachRead(data, size, [&](const char* bytes, size_t length) {
        reader.feed(bytes, length);
        // Carry-over never holds more than one header and the largest accepted payload.
        if (reader.buffered() >= msocket::SERVER_FRAME_HEADER_SIZE + msocket::RECEIVE_BUFFER_SIZE) {
            std::abort();
        }
    });
    return 0;
}
