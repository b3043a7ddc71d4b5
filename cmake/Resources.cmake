# The files the program carries inside itself: the two typefaces, then the
# built-in controller maps. The order is the order of BinaryData's name lists,
# which the router walks; keep new entries at the end.
set(corandel_resource_files
  resources/SairaCondensed-SemiBold.ttf
  resources/Syncopate-Bold.ttf
  resources/sc-live-2.tarnmap
  resources/sc-live-4.tarnmap
  resources/djcontrol-inpulse-200-mk2.tarnmap
  resources/djcontrol-inpulse-300-mk2.tarnmap
  resources/djcontrol-inpulse-500.tarnmap
  resources/djcontrol-mix.tarnmap
  resources/traktor-kontrol-s2-mk3.tarnmap
  resources/traktor-kontrol-s4-mk3.tarnmap
  resources/dj2go2-touch.tarnmap
  resources/mixtrack-platinum-fx.tarnmap
  resources/mixtrack-pro-fx.tarnmap
  resources/ns4fx.tarnmap
  resources/party-mix-ii.tarnmap
  resources/ddj-400.tarnmap
  resources/ddj-flx4.tarnmap
  resources/ddj-flx6.tarnmap
  resources/ddj-rev1.tarnmap
  resources/ddj-sb3.tarnmap
  resources/one.tarnmap
  resources/mixon-8-pro.tarnmap
  resources/ready.tarnmap
  resources/dj-202.tarnmap
  resources/dj-505.tarnmap)

set(corandel_resource_paths "")
foreach(file ${corandel_resource_files})
  list(APPEND corandel_resource_paths ${CMAKE_CURRENT_SOURCE_DIR}/${file})
endforeach()

juce_add_binary_data(corandel_resources SOURCES ${corandel_resource_paths})
set_target_properties(corandel_resources PROPERTIES POSITION_INDEPENDENT_CODE ON)

# juce_add_binary_data regenerates only when the list of files changes; make
# an edited map or font rebuild the data too.
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_corandel_resources/JuceLibraryCode/BinaryData1.cpp
  APPEND DEPENDS ${corandel_resource_paths})
