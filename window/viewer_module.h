// The parts of the viewers that a run loads only when it needs them: the
// desktop window and the desktop's file dialog. Each is a shared module in
// the folder VIEWERS_MODULE_DIR beside the programs' own folder ("bin"), in
// the build tree as once installed, so that a run off screen or without a
// dialog never loads the toolkits behind them.
#pragma once

// The named entry point of the module fileName (e.g. "graph-screen.so"),
// loaded on the first call; null, with the reason in *error, when the
// module or its entry point cannot be loaded.
void* ViewerModuleEntry(const char* fileName, const char* entryName, const char** error);
