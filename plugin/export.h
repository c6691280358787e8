// How the plugin's one entry point is made visible to the host: the only piece of the
// export that depends on the platform's binary format.
#ifndef QXJ_PLUGIN_EXPORT_H_
#define QXJ_PLUGIN_EXPORT_H_

// On Windows a DLL exports exactly what is marked dllexport (a plain C function keeps
// its undecorated name and the default cdecl convention on 32-bit x86); elsewhere the
// library is built with hidden visibility and the version script lists the one symbol.
#if defined(_WIN32)
#define QXJ_EXPORT __declspec(dllexport)
#else
#define QXJ_EXPORT __attribute__((visibility("default")))
#endif

#endif  // QXJ_PLUGIN_EXPORT_H_
