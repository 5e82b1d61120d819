#include "app/application.h"

int main(int argc, char** argv) {
    packhound::Application app(argc, argv);
    return app.run();
}
