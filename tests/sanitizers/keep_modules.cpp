// Linked into sanitizer builds only. The GL driver is unloaded while the process exits, before the
// leak check runs, and its allocations would then be reported from an unknown module that no
// suppression can name. Keeping every module loaded keeps their names in the reports.
extern "C" int dlclose(void*) { return 0; }
