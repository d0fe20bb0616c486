# The plug-in and its shared code. The shared-code target `TavrinOravel` is the
# one compiled copy of JUCE and of our sources: the plug-in formats, the tests,
# the benchmarks and the renderer all link it (see oravel_link_shared_code).

set(ORAVEL_WEBSITE "https://www.tavrin.com")
set(ORAVEL_LV2_URI "${ORAVEL_WEBSITE}/plugins/oravel")

if(APPLE)
    set(ORAVEL_FORMATS AU VST3)
else()
    set(ORAVEL_FORMATS VST3 LV2 Standalone)
endif()

juce_add_plugin(TavrinOravel
    PRODUCT_NAME "Tavrin Oravel"
    COMPANY_NAME "Tavrin"
    COMPANY_WEBSITE "${ORAVEL_WEBSITE}"
    BUNDLE_ID "com.tavrin.oravel"
    VERSION 1.0.7
    FORMATS ${ORAVEL_FORMATS}
    PLUGIN_MANUFACTURER_CODE Tavr
    PLUGIN_CODE Orvl
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    NEEDS_CURL TRUE
    NEEDS_WEB_BROWSER FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    LV2URI "${ORAVEL_LV2_URI}"
    LV2_SHARED_LIBRARY_NAME TavrinOravel
    AU_EXPORT_PREFIX TavrinOravelAU
    AU_MAIN_TYPE kAudioUnitType_Effect
    VST3_CATEGORIES Fx EQ
    DESCRIPTION "Pitch-tracking dynamic equaliser")

file(GLOB_RECURSE ORAVEL_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/source/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/source/*.h")
target_sources(TavrinOravel PRIVATE ${ORAVEL_SOURCES})
target_include_directories(TavrinOravel PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/source")

# The pitch analysis' FFTs use the system's FFTW when it is installed (loaded
# at run time) and JUCE's own engine otherwise. FFTW keeps planner memory until
# the process ends, after the library is unloaded, which the leak checker
# cannot tell from a leak of ours: sanitizer builds use JUCE's engine.
if(ORAVEL_SANITIZE)
    set(ORAVEL_SHARED_FFTW 0)
else()
    set(ORAVEL_SHARED_FFTW 1)
endif()

target_compile_definitions(TavrinOravel
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        # Debian's JUCE carries no FLAC/Ogg/MP3 code; WAV is all we read and write.
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_MP3AUDIOFORMAT=0
        JUCE_DSP_USE_SHARED_FFTW=${ORAVEL_SHARED_FFTW}
        ORAVEL_WEBSITE="${ORAVEL_WEBSITE}")

# JACK among the Standalone's audio devices, beside ALSA. Only JUCE's device
# module reads the switch, so only that one file is built with it. JUCE opens
# libjack with dlopen when it scans for JACK devices: nothing links against
# it, and the plug-in formats, which scan for no devices, carry no JACK
# dependency.
if(TARGET TavrinOravel_Standalone)
    set_property(SOURCE "${JUCE_DIR}/modules/juce_audio_devices/juce_audio_devices.cpp"
        TARGET_DIRECTORY TavrinOravel
        APPEND PROPERTY COMPILE_DEFINITIONS JUCE_JACK=1)
endif()

# Debian's patched plug-in client falls back to the product name as the LV2 URI
# unless the URI is given on the command line of the LV2 wrapper.
if(TARGET TavrinOravel_LV2)
    target_compile_definitions(TavrinOravel_LV2 PRIVATE "JucePlugin_LV2URI=\"${ORAVEL_LV2_URI}\"")
endif()

file(GLOB ORAVEL_FONTS CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/fonts/*.ttf"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/fonts/*.otf")
if(ORAVEL_FONTS)
    juce_add_binary_data(TavrinOravelBinaryData SOURCES ${ORAVEL_FONTS})
    set_target_properties(TavrinOravelBinaryData PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_link_libraries(TavrinOravel PRIVATE TavrinOravelBinaryData)
endif()

target_link_libraries(TavrinOravel
    PRIVATE
        juce::juce_audio_utils
        juce::juce_dsp
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# Lets an executable use the shared code: its object code through the static
# library, and JUCE's include paths and definitions without a second copy of
# the module sources.
function(oravel_link_shared_code target)
    target_link_libraries(${target} PRIVATE TavrinOravel)
    if(TARGET TavrinOravelBinaryData)
        target_link_libraries(${target} PRIVATE TavrinOravelBinaryData)
    endif()
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:TavrinOravel,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:TavrinOravel,COMPILE_DEFINITIONS>)
    target_compile_options(${target} PRIVATE
        $<TARGET_PROPERTY:TavrinOravel,COMPILE_OPTIONS>)
endfunction()

# `cmake --install` puts the plug-in bundles into the user's plug-in folders.
if(NOT APPLE)
    set(ORAVEL_USER_HOME "$ENV{HOME}")
    if(TARGET TavrinOravel_VST3)
        # The VST3 library sits in <bundle>/Contents/<arch>-linux.
        install(DIRECTORY "$<TARGET_FILE_DIR:TavrinOravel_VST3>/../../"
                DESTINATION "${ORAVEL_USER_HOME}/.vst3/Tavrin Oravel.vst3")
    endif()
    if(TARGET TavrinOravel_LV2)
        install(DIRECTORY "$<TARGET_FILE_DIR:TavrinOravel_LV2>/"
                DESTINATION "${ORAVEL_USER_HOME}/.lv2/Tavrin Oravel.lv2")
    endif()
endif()
