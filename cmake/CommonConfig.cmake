# One INTERFACE target carries the language level, the warnings and Qt's safety defines;
# every target of the project links it.
add_library(packhound_options INTERFACE)
target_compile_features(packhound_options INTERFACE cxx_std_20)
target_compile_options(packhound_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                                   -Wold-style-cast -Wcast-align -Woverloaded-virtual)
if(PACKHOUND_WERROR)
    target_compile_options(packhound_options INTERFACE -Werror)
endif()
target_compile_definitions(packhound_options INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_URL_CAST_FROM_STRING
    QT_STRICT_ITERATORS
    QT_USE_QSTRINGBUILDER
    QT_NO_KEYWORDS)
target_include_directories(packhound_options INTERFACE ${PROJECT_SOURCE_DIR})

if(PACKHOUND_SANITIZE)
    target_compile_options(packhound_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                       -fno-sanitize-recover=undefined)
    target_link_options(packhound_options INTERFACE -fsanitize=address,undefined)
endif()

# The fuzz build instruments the libraries as well as the harnesses, so that the fuzzer is guided by
# the code it exercises; the fuzz targets add libFuzzer's own main.
if(PACKHOUND_FUZZ)
    target_compile_options(packhound_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
