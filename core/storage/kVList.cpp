#include "core/storage/kVList.h"

template class kVListRAM<unsigned char>;
template class kVListRAM<signed char>;
template class kVListRAM<int>;
template class kVListRAM<long long>;
template class kVListRAM<unsigned long long>;
template class kVListMapFile<unsigned char>;
template class kVListMapFile<unsigned long long>;
