// The .mud reader over any file: loading must fail cleanly or give a
// definition, and a loaded definition must save and load back to the same.

#include "framework/Archive.h"
#include "session/TavrinDoc.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Require(bool bHolds, const char* pszWhat)
{
    if (bHolds)
        return;
    std::fprintf(stderr, "broken: %s\n", pszWhat);
    std::abort();
}

QByteArray Save(CTavrinDoc& doc)
{
    Archive ar;
    doc.Serialize(ar);
    Require(!ar.Failed(), "storing never fails");
    return ar.Data();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const QByteArrayView data(pData, qsizetype(nSize));
    Archive ar(data);
    CTavrinDoc doc;
    doc.Serialize(ar);
    if (ar.Failed())
        return 0;

    // Saving keeps each plain string's bytes and writes a wide string as
    // UTF-8, which may replace what the file held (a lone surrogate, say);
    // the advanced settings block is written again only when it was read.
    // From then on the bytes are stable.
    const QByteArray saved = Save(doc);
    Archive reload(saved);
    CTavrinDoc copy;
    copy.Serialize(reload);
    Require(!reload.Failed(), "a saved definition loads");
    Require(copy.m_nPort == doc.m_nPort, "the port survives saving");
    Require(bool(copy.m_bAutoConnect) == bool(doc.m_bAutoConnect), "auto connect survives saving");
    Require(copy.m_strPassword.isEmpty(), "no password in a saved file");
    Require(copy.m_bSecure == doc.m_bSecure && copy.m_strCharset == doc.m_strCharset
                && copy.m_listTrustedFingerprints == doc.m_listTrustedFingerprints,
            "the advanced settings survive saving");
    Require(Save(copy) == saved, "saving a loaded saved definition gives the same bytes");
    return 0;
}
