# JUCE's modules are INTERFACE targets whose sources compile into whatever
# links them. They are compiled once here, into corandel_juce, which forwards
# the modules' include folders and definitions to everything built on it.
set(corandel_juce_modules
  juce_core juce_events juce_data_structures juce_graphics juce_gui_basics
  juce_gui_extra juce_audio_basics juce_audio_devices juce_audio_formats
  juce_audio_processors juce_audio_utils juce_dsp)

add_library(corandel_juce STATIC)
foreach(module ${corandel_juce_modules})
  target_link_libraries(corandel_juce PRIVATE juce::${module})
  target_include_directories(corandel_juce SYSTEM INTERFACE
    $<TARGET_PROPERTY:juce::${module},INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_definitions(corandel_juce INTERFACE
    $<TARGET_PROPERTY:juce::${module},INTERFACE_COMPILE_DEFINITIONS>)
endforeach()

target_link_libraries(corandel_juce
  PRIVATE juce::juce_recommended_config_flags
  PUBLIC PkgConfig::CODECS PkgConfig::FFTW)

set(corandel_juce_definitions
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  JUCE_STANDALONE_APPLICATION=1
  JUCE_USE_MP3AUDIOFORMAT=1
  JUCE_USE_FLAC=1
  JUCE_USE_OGGVORBIS=1
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_PLUGINHOST_VST3=0
  JUCE_PLUGINHOST_LADSPA=0
  JUCE_PLUGINHOST_LV2=0
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_JACK=1   # JUCE opens libjack at run time: only its headers are needed to build
  JUCE_ALSA=1
  JUCE_DSP_USE_STATIC_FFTW=1
  JUCE_APPLICATION_NAME_STRING="corandel"
  JUCE_APPLICATION_VERSION_STRING="${PROJECT_VERSION}")
target_compile_definitions(corandel_juce PUBLIC ${corandel_juce_definitions})
find_package(Threads REQUIRED)
target_link_libraries(corandel_juce PUBLIC Threads::Threads ${CMAKE_DL_LIBS})
