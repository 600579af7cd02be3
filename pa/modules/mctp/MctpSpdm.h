#pragma once
// The SPDM decoder (message type 05h) and the secured-message decoder
// (message type 06h) of the MCTP detail page, and the SPDM size tracking
// of the capture.
//
// Digest and signature fields are sized by the SPDM sizes the caller hands
// in (the module's copy when the page is built); secured messages show their
// clear-text record header and count the encrypted bytes, nothing is
// decrypted. Both decoders read no byte at or beyond len and touch only the
// grid they are given. Their entries (DecodeSpdm, DecodeSecuredMessage) are
// declared in MctpDecoders.h.

#include "pa/modules/mctp/MctpDecoders.h"
#include "pa/modules/mctp/MctpFieldGrid.h"

#include <QString>
#include <QtGlobal>

namespace pa::modules::mctp {

struct SpdmSizeState;

// Names of an ERROR response's error code and of a vendor-defined message's
// standards body; empty where there is none.
QString SpdmErrorCodeName(int code);
QString SpdmRegistryName(int id);

// One one-byte field at pos: value "XXh", then " " and extra when extra is
// not empty. Returns the next position (pos when the body has ended).
int AddSpdmByteField(FieldGrid &grid, const quint8 *body, int len, int offsetBase, int pos, const QString &name,
                     const QString &extra = QString());
// One field of count bytes at pos: byte rows "stem[hi:lo]suffix" for a
// complete field of up to 4 bytes, else one row with the bytes (up to 16)
// or their count, marked when the body cuts it. Returns the position after
// the bytes it showed.
int AddSpdmField(FieldGrid &grid, const quint8 *body, int len, int offsetBase, int pos, int count,
                 const QString &name);

// Updates S, H, A and E of the state from a NEGOTIATE_ALGORITHMS (E3h) or
// ALGORITHMS (63h) message (message[0] = version byte); any other code
// changes nothing. The caller serialises access to the state.
void UpdateSpdmSizes(const quint8 *message, int len, int code, SpdmSizeState &state);

} // namespace pa::modules::mctp
