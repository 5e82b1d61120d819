#include "app/application.h"
#include "app/commandline.h"
#include "session/cataloguestore.h"
#include "session/requeststore.h"

#include <cstdlib>
#include <iostream>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (const auto status = packhound::handleCommandLine(
            args, [](const char* name) { return std::getenv(name); }, std::cout, std::cerr))
        return *status;
    packhound::Application app(argc, argv);
    // Only the program keeps its catalogue in the user's data folder; windows built by tests do not.
    return app.run(packhound::defaultCatalogueStore(), packhound::defaultRequestStore());
}
