#pragma once
// The picture size of an H.264 sequence parameter set (ITU-T H.264
// seq_parameter_set_rbsp, read only as far as the frame size and cropping).

#include <QByteArray>

// `sps` is one SPS NAL unit with its 1-byte NAL header. True with the size
// when it parses and 16 <= width, height <= 16384; otherwise false and the
// outputs untouched.
bool h264SpsPictureSize(const QByteArray &sps, int &width, int &height);
