// The kit's media-converter base: maps the host's converter messages to slots, with the
// kit's answers for the slots a converter does not override, and a core-callback
// interface that answers every notification with 0.
#pragma once

#include "platform/dispatcher.h"

class CoreCallback : public Dispatcher {
public:
    bool Dispatch(int32_t message, void* answer, void** args, int32_t count) override;
};

class MediaConverterBase : public Dispatcher {
public:
    virtual int32_t AcceptsChunkType(Dispatchable* reader, const char* name,
                                     const char* type) = 0;
    virtual const char* OutputChunkType() = 0;
    virtual int32_t ProcessChunk(Dispatchable* info, Dispatchable* list, int32_t* killSwitch) = 0;

    Dispatchable* GetCoreCallback() { return &callback_; }
    int32_t GetValue() const { return value_; }

    bool Dispatch(int32_t message, void* answer, void** args, int32_t count) override;

private:
    CoreCallback callback_;
    int32_t value_ = 0;
};
