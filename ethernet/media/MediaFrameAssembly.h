#pragma once
// Video frame assembly of IEEE 1722 CVF streams: the payloads of one picture
// collected packet by packet and handed out whole at the packet with the M
// bit, or given up and counted as dropped.
//
//   H.264   RFC 6184 payloads (single NAL unit, STAP-A, FU-A) rebuilt into
//           Annex B access units: every NAL unit behind 00 00 00 01, so that
//           the frames laid end to end form an elementary stream.
//   MJPEG   RFC 2435 payloads rebuilt into baseline JPEG pictures (SOI, DQT,
//           [DRI], SOF0, DHT, SOS, scan data, EOI; no APP0), the tables
//           computed from Q (Q < 128) or carried in band (Q >= 128), the
//           Huffman tables those of ITU-T T.81 Annex K.3.
//
// A damaged picture is never handed out. Each fault costs one dropped frame
// at most, counted when the picture is given up. Payloads too short for
// their headers are ignored without a count.
//
// Plain values, one per stream, living for one scan; no threads involved.

#include <QByteArray>
#include <QtGlobal>

class H264FrameAssembler
{
public:
    // `payload` is the CVF H.264 payload after the h264_timestamp. True with
    // `frame` set when a complete, undamaged picture ends at this packet.
    bool addPacket(const QByteArray &payload, bool marker, int sequence, QByteArray &frame, qint32 &dropped);
    // Bytes of an unfinished picture or an open fragment are held (the scan
    // counts such a picture as dropped when the capture ends).
    bool holdsPartialFrame() const { return !m_frame.isEmpty() || m_inFragment; }

private:
    void appendUnit(const char *bytes, int length);

    QByteArray m_frame;
    bool m_inFragment = false;
    bool m_damaged = false;
    int m_lastSequence = -1;
};

class MjpegFrameAssembler
{
public:
    // True with `frame` set to a complete JPEG picture at the packet with the M bit.
    bool addPacket(const QByteArray &payload, bool marker, QByteArray &frame, qint32 &dropped);
    bool inFrame() const { return m_inFrame; }

private:
    void leaveFrame();

    bool m_inFrame = false;
    qint32 m_bytesSoFar = 0;
    quint8 m_type = 0;
    qint32 m_width = 0;
    qint32 m_height = 0;
    quint16 m_restartInterval = 0;
    QByteArray m_tables;
    QByteArray m_scan;
};

// The JPEG headers from SOI to SOS of one RFC 2435 picture of type 0 (4:2:2)
// or 1 (4:2:0); empty when the type is 2 or more, a size is not above 0 or
// the tables are not 128 bytes (luminance then chrominance, zigzag order).
QByteArray rfc2435JpegHeader(int type, int width, int height, int restartInterval, const QByteArray &tables);
// The 128 bytes of the two quantisation tables for a Q below 128 (RFC 2435
// MakeTables on the Annex K tables; Q 0 and 100..127 act like 1 and 99).
QByteArray rfc2435QuantTables(int q);
