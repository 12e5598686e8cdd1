#include "app/InteractiveStart.h"
#include "app/KorvaneApp.h"

int main(int argc, char** argv) {
    korvane::CKorvaneApp app;
    if (app.InitInstance(argc, argv)) {
        // The event loop's own code wins over the stored one when it is not 0.
        if (const int code = korvane::RunMainWindow(app, argc, argv); code != 0) app.StoreExitCode(code);
    }
    return app.ExitInstance();
}
