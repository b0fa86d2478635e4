# The product: vantrel.exe for 32- or 64-bit Windows, one self-contained file.
enable_language(RC)

if(CMAKE_SYSTEM_PROCESSOR MATCHES "64")
  set(VANTREL_MANIFEST_ARCH amd64)
else()
  set(VANTREL_MANIFEST_ARCH x86)
endif()
# The manifest goes into the exe without its comments and the indentation
# between its elements: they are for whoever reads the source, and the loader
# reads the same XML without them (1.2 KiB instead of 2.4).
file(READ resources/vantrel.manifest.in VANTREL_MANIFEST)
string(REGEX REPLACE "<!--([^-]|-[^-])*-->" "" VANTREL_MANIFEST "${VANTREL_MANIFEST}")
string(REGEX REPLACE ">[ \t\r\n]+" ">" VANTREL_MANIFEST "${VANTREL_MANIFEST}")
string(REGEX REPLACE "[ \t\r\n]+" " " VANTREL_MANIFEST "${VANTREL_MANIFEST}")
string(REPLACE " />" "/>" VANTREL_MANIFEST "${VANTREL_MANIFEST}")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/vantrel.manifest CONTENT "${VANTREL_MANIFEST}" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS resources/vantrel.manifest.in)
configure_file(resources/version.h.in ${CMAKE_BINARY_DIR}/version.h @ONLY)

# Reproducible, lean, no runtime DLL of our own.
set(VANTREL_WIN_LINK -static -static-libgcc -static-libstdc++ -mwindows -Wl,--no-insert-timestamp
    -Wl,--gc-sections -s)
# Functions each in a section of its own, so that the linker drops the unused
# ones. Not data: MinGW's compiler puts a zero-filled variable in a section of
# its own under .data, stored in the file byte for byte, where without it the
# variable goes to .bss and takes no room in the file.
# -fno-ident: no compiler version string in every object.
set(VANTREL_WIN_COMPILE -ffunction-sections -fno-exceptions -fno-rtti -fno-ident)
# 32-bit code has no exceptions to unwind and Windows walks its stack by frame,
# so its DWARF unwind tables (a tenth of the exe) are left out; 64-bit Windows
# needs its own unwind data and keeps it.
if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "64")
  list(APPEND VANTREL_WIN_COMPILE -fno-asynchronous-unwind-tables)
endif()

# The benchmark's timing build (preset win64-timing, its own build directory):
# the step marks of desktop/timing.h. A release build carries no trace of them,
# and the build fails if it does.
option(VANTREL_TIMING "Build with the benchmark's timing marks (never a release)" OFF)
if(VANTREL_TIMING)
  add_compile_definitions(VANTREL_TIMING=1)
endif()

add_executable(vantrel WIN32 app/winmain.cpp ${VANTREL_CORE_SOURCES} resources/vantrel.rc)
target_include_directories(vantrel PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(vantrel PRIVATE ${VANTREL_WIN_COMPILE})
target_link_options(vantrel PRIVATE ${VANTREL_WIN_LINK})
target_link_libraries(vantrel PRIVATE user32 gdi32 kernel32 advapi32)
set_property(SOURCE resources/vantrel.rc APPEND PROPERTY OBJECT_DEPENDS
             ${CMAKE_BINARY_DIR}/vantrel.manifest ${CMAKE_SOURCE_DIR}/resources/vantrel.ico)
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -I${CMAKE_BINARY_DIR} -I${CMAKE_SOURCE_DIR}/resources")
add_custom_command(TARGET vantrel POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:vantrel> -DTIMING=${VANTREL_TIMING}
          -P ${CMAKE_SOURCE_DIR}/cmake/check_timing.cmake
  VERBATIM)

# Small Win32 programs the end-to-end tests use (inspector, receivers, key holders).
file(GLOB VANTREL_E2E_TOOLS CONFIGURE_DEPENDS e2e/tools/*.cpp)
foreach(tool_source ${VANTREL_E2E_TOOLS})
  get_filename_component(tool ${tool_source} NAME_WE)
  add_executable(${tool} ${tool_source})
  # The program's headers, for the constants other programs see (child ids, messages).
  target_include_directories(${tool} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_options(${tool} PRIVATE -static -static-libgcc -static-libstdc++)
  target_link_libraries(${tool} PRIVATE user32 gdi32 kernel32)
endforeach()
# The screen reader's view of the boxes goes through the system's accessibility DLL.
target_link_libraries(accprobe PRIVATE oleacc ole32 oleaut32)

# The benchmark's Win32 programs (the job's floor, the minimal paste program,
# the paste timer), built the way vantrel.exe is, so that the yardsticks differ
# from it only in what they do. Their resources, where they have any, are in a
# .rc beside the source.
file(GLOB VANTREL_BENCH_TOOLS CONFIGURE_DEPENDS bench/tools/*.cpp)
foreach(tool_source ${VANTREL_BENCH_TOOLS})
  get_filename_component(tool ${tool_source} NAME_WE)
  get_filename_component(tool_dir ${tool_source} DIRECTORY)
  set(tool_resources)
  if(EXISTS ${tool_dir}/${tool}.rc)
    set(tool_resources ${tool_dir}/${tool}.rc)
    set_property(SOURCE ${tool_resources} APPEND PROPERTY OBJECT_DEPENDS
                 ${CMAKE_BINARY_DIR}/vantrel.manifest ${CMAKE_SOURCE_DIR}/resources/vantrel.ico)
  endif()
  add_executable(${tool} WIN32 ${tool_source} ${CMAKE_SOURCE_DIR}/desktop/timing.cpp
                 ${tool_resources})
  target_include_directories(${tool} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${tool} PRIVATE ${VANTREL_WIN_COMPILE})
  target_link_options(${tool} PRIVATE ${VANTREL_WIN_LINK})
  target_link_libraries(${tool} PRIVATE user32 gdi32 kernel32)
endforeach()

# pastesteps.exe times the program's own paste calls, not a copy of them: the
# box is read with ReadContent (through the control registry) and the text
# offered and rendered by desktop/clipboard.cpp. Its resources give it
# vantrel.exe's manifest, so that its box is the edit control the program's is.
# OfferClipboardText notes what each of its calls takes (VANTREL_CALL_DONE in
# desktop/timing.h) in this exe only.
target_sources(pastesteps PRIVATE ${CMAKE_SOURCE_DIR}/desktop/clipboard.cpp
               ${CMAKE_SOURCE_DIR}/desktop/ticks.cpp ${CMAKE_SOURCE_DIR}/desktop/waiting.cpp
               ${CMAKE_SOURCE_DIR}/desktop/window_ops.cpp ${CMAKE_SOURCE_DIR}/desktop/controls.cpp)
target_compile_definitions(pastesteps PRIVATE VANTREL_CALL_TIMES=1)
