# The colour-naming category, one source for the sketch-canvas plug-in (which
# installs it) and the sketch-balloon plug-in.
set(SKETCH_COLOR_SOURCES ${CMAKE_SOURCE_DIR}/accessibility/Sketchtap/VLColorAccessibility_Scribblewave_Viewloom.cpp)
