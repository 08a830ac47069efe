// The media-converter service the host calls for every chunk it plays: it hands the
// samples of "PCM" chunks to the plug-in object, processed in place.
#pragma once

#include "platform/media_converter_base.h"

class PcmConverter : public MediaConverterBase {
public:
    int32_t AcceptsChunkType(Dispatchable* reader, const char* name, const char* type) override;
    const char* OutputChunkType() override;
    int32_t ProcessChunk(Dispatchable* info, Dispatchable* list, int32_t* killSwitch) override;
};
