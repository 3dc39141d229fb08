// One outside service inside the sandbox (the social network; a store later): its own tables,
// its own seeded data and its own routes. The application prepares every area on the shared
// database before the HTTP service starts.
#pragma once

#include <string>

namespace httplib {
class Server;
}

namespace sandbox {

class SandboxDatabase;

class ServiceArea {
public:
    virtual ~ServiceArea() = default;
    virtual const char* name() const = 0;
    // Creates the area's tables and seeds them on the first run; throws with a readable message.
    virtual void prepare(SandboxDatabase& database, const std::string& dataDir) = 0;
    // Adds the area's routes; the paths of different areas never overlap.
    virtual void addRoutes(httplib::Server& http) = 0;
};

}  // namespace sandbox
