// The program's run: build the main window, then either run it or render it
// to pictures for review.
#ifndef ZEFO_MANAGER_PROGRAM_H
#define ZEFO_MANAGER_PROGRAM_H

#include <QString>

class MessagePresenter;

// Shows the window and runs the event loop. When the window cannot be built,
// shows why (application title, error icon) and returns 1 without a window.
int RunProgram(MessagePresenter& messages, const QString& libraryName);

// Renders the window with the settings panel open, once in Polish and once in
// English, to manager_pl.png and manager_en.png in the folder. Returns 0 when
// both files were written; a file that could not be written is shown.
int SaveScreenshots(MessagePresenter& messages, const QString& libraryName, const QString& folder);

#endif
