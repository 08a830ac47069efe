// Our own component kit: the binary form through which the player and the library call
// each other, the message numbers both sides use, and small wrappers that send them.
// This is the one place in the library that knows the form.
//
// Binary form. Every object that crosses the boundary, in either direction (the component,
// its factory, converters and their core callback; the player's API object, chunk lists
// and chunks), is a C++ object whose first word points to its virtual table, and the
// table's first entry is
//     int _dispatch(int msg, void* retval, void** params, int nparam)
// called as a virtual member function in the compiler's member convention. On 32-bit
// Windows that is the object in ECX and the four arguments on the stack, removed by the
// callee: the form of the player's compiler, and MinGW's i686 g++ default for members.
//   - params[i] points to the storage of argument i (an int32, a pointer, a text pointer);
//     nparam says how many there are.
//   - retval points to the caller's storage for the answer of that message's type
//     (int32, pointer, or a 16-byte KitGuid), or is null when the caller wants none.
//   - the result is 1 when the object handled the message, else 0; an unhandled message
//     leaves the answer as it was, so wrappers start from 0 or null.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

// The exports are plain C functions in the C convention.
#if defined(_WIN32) && defined(__i386__)
#define KV_CDECL __attribute__((cdecl))
#else
#define KV_CDECL
#endif

class Dispatchable {
public:
    // The first and only entry this class adds to the table; nothing may be declared
    // virtual before it.
    virtual int _dispatch(int msg, void* retval, void** params = nullptr, int nparam = 0) = 0;

protected:
    // Neither side deletes the other's objects, so the destructor takes no table entry.
    ~Dispatchable() = default;
};

#if defined(_WIN32) && defined(__i386__)
// Every override must keep its base's convention, so this pins the whole hierarchy.
static_assert(std::is_same<decltype(&Dispatchable::_dispatch),
                           int (__attribute__((thiscall)) Dispatchable::*)(int, void*, void**,
                                                                          int)>::value,
              "_dispatch is called with the object in ECX and removes its own arguments");
#endif

// The usual 16-byte GUID record.
struct KitGuid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};
static_assert(sizeof(KitGuid) == 16, "KitGuid is the 16-byte GUID record");

inline bool operator==(const KitGuid& a, const KitGuid& b) {
    return std::memcmp(&a, &b, sizeof(KitGuid)) == 0;
}

// The interface version that WAC_getVersion answers.
constexpr int32_t KIT_COMPONENT_VERSION = 7;

// FOURCC of a media-converter service.
constexpr uint32_t SERVICE_TYPE_CONV = 0x636F6E76;  // 'conv'

// Component, as the host sends them.
enum : int32_t {
    COMPONENT_GET_NAME = 110,          // answer: const char*
    COMPONENT_GET_GUID = 120,          // answer: KitGuid
    COMPONENT_REGISTER_SERVICES = 200, // args: Dispatchable* host API
    COMPONENT_ON_CREATE = 400,         // the create notification
    COMPONENT_ON_DESTROY = 410,        // the destroy notification
    COMPONENT_DEREGISTER_SERVICES = 1000,  // args: Dispatchable* host API
};

// Host API, as the component sends them.
enum : int32_t {
    HOST_REGISTER_SERVICE = 400,        // args: Dispatchable* factory; answer int32
    HOST_DEREGISTER_SERVICE = 401,      // args: Dispatchable* factory; answer int32
    HOST_SERVICE_BELONGS_TO = 404,      // args: Dispatchable* service, Dispatchable* factory
    HOST_REGISTER_CONFIG_ITEM = 6700,   // args: Dispatchable* configuration item
    HOST_DEREGISTER_CONFIG_ITEM = 6710, // args: Dispatchable* configuration item
};

// Service factory, as the host sends them.
enum : int32_t {
    FACTORY_GET_SERVICE_TYPE = 100,   // answer: uint32 FOURCC
    FACTORY_GET_SERVICE_NAME = 200,   // answer: const char*
    FACTORY_GET_GUID = 210,           // answer: KitGuid
    FACTORY_GET_INTERFACE = 300,      // args: int32 global-lock flag; answer: Dispatchable* service
    FACTORY_RELEASE_INTERFACE = 310,  // args: Dispatchable* service; answer int32
    FACTORY_GET_TEST_STRING = 500,    // answer: const char*
    FACTORY_SERVICE_NOTIFY = 600,     // args: int32, int32, int32; answer int32
};

// Configuration item.
enum : int32_t {
    CONFIG_ITEM_GET_NAME = 10,  // answer: const char*
};

// Media-converter service, as the host sends them.
enum : int32_t {
    CONVERTER_ACCEPTS_CHUNK_TYPE = 10,  // args: reader, const char* name, const char* type
    CONVERTER_OUTPUT_CHUNK_TYPE = 20,   // answer: const char*
    CONVERTER_SET_CONFIG = 30,          // one argument
    CONVERTER_PROCESS_CHUNK = 40,       // args: media info, Dispatchable* list, kill switch
    CONVERTER_GET_LATENCY = 50,
    CONVERTER_SORT_PLACEMENT = 60,
    CONVERTER_GET_CORE_CALLBACK = 70,   // answer: Dispatchable*
    CONVERTER_NOTIFY_A = 80,
    CONVERTER_NOTIFY_B = 90,
    CONVERTER_SET_VALUE = 100,          // args: int32
    CONVERTER_NOTIFY_C = 110,
    CONVERTER_IS_SELECTABLE = 120,
};

// Chunk list and chunk, as the converter asks them.
enum : int32_t {
    CHUNK_LIST_GET_CHUNK = 20,  // args: const char* type; answer: Dispatchable* chunk or null
    CHUNK_GET_DATA = 20,        // answer: void*
    CHUNK_GET_SIZE = 30,        // answer: int32 bytes
    CHUNK_GET_INFO = 50,        // args: const char* key; answer: int32
};

constexpr const char* CHUNK_TYPE_PCM = "PCM";

// Sends message to target; false when target is null or does not handle it.
inline bool KitSend(Dispatchable* target, int32_t message, void* answer = nullptr,
                    void** args = nullptr, int32_t count = 0) {
    if (target == nullptr) {
        return false;
    }
    return target->_dispatch(message, answer, args, count) != 0;
}

// Wrappers: 0 or null when the message is not handled.
inline int32_t KitSendInt(Dispatchable* target, int32_t message, void** args = nullptr,
                          int32_t count = 0) {
    int32_t answer = 0;
    KitSend(target, message, &answer, args, count);
    return answer;
}

inline void* KitSendPointer(Dispatchable* target, int32_t message, void** args = nullptr,
                            int32_t count = 0) {
    void* answer = nullptr;
    KitSend(target, message, &answer, args, count);
    return answer;
}

inline Dispatchable* ChunkListGetChunk(Dispatchable* list, const char* type) {
    void* args[1] = {&type};
    return static_cast<Dispatchable*>(KitSendPointer(list, CHUNK_LIST_GET_CHUNK, args, 1));
}

inline int32_t ChunkGetSize(Dispatchable* chunk) { return KitSendInt(chunk, CHUNK_GET_SIZE); }

inline void* ChunkGetData(Dispatchable* chunk) { return KitSendPointer(chunk, CHUNK_GET_DATA); }

inline int32_t ChunkGetInfo(Dispatchable* chunk, const char* key) {
    void* args[1] = {&key};
    return KitSendInt(chunk, CHUNK_GET_INFO, args, 1);
}

// Reads argument i as a T, or gives fallback when it is missing.
template <typename T>
inline T KitArg(void** args, int32_t count, int32_t i, T fallback = T()) {
    if (args == nullptr || i < 0 || i >= count || args[i] == nullptr) {
        return fallback;
    }
    return *static_cast<T*>(args[i]);
}

// Writes value into the answer slot when the caller gave one.
template <typename T>
inline void KitAnswer(void* answer, const T& value) {
    if (answer != nullptr) {
        std::memcpy(answer, &value, sizeof(T));
    }
}
