#include "app/KorvaneApp.h"

int main(int argc, char** argv) {
    korvane::CKorvaneApp app;
    app.InitInstance(argc, argv);
    return app.ExitInstance();
}
