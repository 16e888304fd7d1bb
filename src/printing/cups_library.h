#pragma once

// The print spooler's client library, opened on the first USB print or printer listing instead of
// by the loader at every start: with the TLS, Kerberos and service-discovery libraries it brings,
// it cost each start about 12 ms before main. Nothing here names one of its functions directly,
// so the linker leaves it out of the program's needed libraries; its functions are looked up by
// name once, on whichever thread asks first.
//
// Only the types and constants of <cups/cups.h> are used at compile time.

#include <cups/cups.h>

#include <QLibrary>
#include <QString>

namespace printing::cups {

struct Library {
    // Empty when every function below was found; else why the spooler cannot be used.
    QString error;

    decltype(&::cupsLastErrorString) lastErrorString = nullptr;
    decltype(&::cupsSetServer) setServer = nullptr;
    decltype(&::cupsGetNamedDest) getNamedDest = nullptr;
    decltype(&::cupsFreeDests) freeDests = nullptr;
    decltype(&::cupsCreateJob) createJob = nullptr;
    decltype(&::cupsCancelJob2) cancelJob2 = nullptr;
    decltype(&::cupsStartDocument) startDocument = nullptr;
    decltype(&::cupsWriteRequestData) writeRequestData = nullptr;
    decltype(&::cupsFinishDocument) finishDocument = nullptr;
    decltype(&::cupsDoRequest) doRequest = nullptr;
    decltype(&::ippNewRequest) newRequest = nullptr;
    decltype(&::ippAddString) addString = nullptr;
    decltype(&::ippFindAttribute) findAttribute = nullptr;
    decltype(&::ippFindNextAttribute) findNextAttribute = nullptr;
    decltype(&::ippGetString) getString = nullptr;
    decltype(&::ippDelete) deleteIpp = nullptr;

    bool usable() const { return error.isEmpty(); }
};

namespace detail {

template <class F> void resolve(QLibrary& library, const char* name, F& slot, QString& error) {
    slot = reinterpret_cast<F>(library.resolve(name));
    if (!slot && error.isEmpty())
        error = QStringLiteral("the print spooler's library has no %1").arg(QLatin1String(name));
}

inline Library open() {
    Library lib;
    // Kept loaded for the rest of the run: a QLibrary does not unload when it goes.
    QLibrary library(QStringLiteral("cups"), 2);
    if (!library.load()) {
        lib.error = QStringLiteral("the print spooler's library could not be opened (%1)")
                        .arg(library.errorString());
        return lib;
    }
    QString& e = lib.error;
    resolve(library, "cupsLastErrorString", lib.lastErrorString, e);
    resolve(library, "cupsSetServer", lib.setServer, e);
    resolve(library, "cupsGetNamedDest", lib.getNamedDest, e);
    resolve(library, "cupsFreeDests", lib.freeDests, e);
    resolve(library, "cupsCreateJob", lib.createJob, e);
    resolve(library, "cupsCancelJob2", lib.cancelJob2, e);
    resolve(library, "cupsStartDocument", lib.startDocument, e);
    resolve(library, "cupsWriteRequestData", lib.writeRequestData, e);
    resolve(library, "cupsFinishDocument", lib.finishDocument, e);
    resolve(library, "cupsDoRequest", lib.doRequest, e);
    resolve(library, "ippNewRequest", lib.newRequest, e);
    resolve(library, "ippAddString", lib.addString, e);
    resolve(library, "ippFindAttribute", lib.findAttribute, e);
    resolve(library, "ippFindNextAttribute", lib.findNextAttribute, e);
    resolve(library, "ippGetString", lib.getString, e);
    resolve(library, "ippDelete", lib.deleteIpp, e);
    return lib;
}

} // namespace detail

// Opened on the first call, once for the whole process and safely from any thread.
inline const Library& library() {
    static const Library opened = detail::open();
    return opened;
}

} // namespace printing::cups
