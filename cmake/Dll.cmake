# The plug-in library itself: every folder's library, the *_dll.cpp sources and the
# compiled resources, linked into build/win32/KvMirelFx.wac.
set(dll_srcs)
foreach(dir platform engine host settings ui editor)
  file(GLOB_RECURSE d CONFIGURE_DEPENDS ${KV_ROOT}/${dir}/*_dll.cpp)
  list(APPEND dll_srcs ${d})
endforeach()

add_library(KvMirelFx SHARED ${dll_srcs} $<TARGET_OBJECTS:kv_resources>)
set_target_properties(KvMirelFx PROPERTIES PREFIX "" SUFFIX ".wac" OUTPUT_NAME KvMirelFx)
target_include_directories(KvMirelFx PRIVATE ${KV_ROOT})
kv_link_all(KvMirelFx)
target_link_options(KvMirelFx PRIVATE -Wl,--no-undefined -s)
