#pragma once

namespace korvane {

class CKorvaneApp;

// The interactive start: the main window against the settings the application loaded, until
// the user closes it. A start that finds Korvane running hands over to it and ends with 0.
// Returns the event loop's exit code.
int RunMainWindow(CKorvaneApp& app, int& argc, char** argv);

}  // namespace korvane
