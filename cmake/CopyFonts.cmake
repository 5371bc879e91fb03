# Copies the fonts of SOURCE into TARGET under the file names the program loads. Missing
# source files are reported and skipped: the program then warns and uses its built-in font.
set(copies
  "SourceSansPro-Light.otf=SourceSansPro-Light.otf"
  "SourceSansPro-Regular.otf=SourceSansPro-Regular.otf"
  "SourceSansPro-It.otf=SourceSansPro-It.otf"
  "SourceSansPro-Semibold.otf=SourceSansPro-Semibold.otf"
  "SourceSansPro-Bold.otf=SourceSansPro-Bold.otf"
  "fa-regular-400.ttf=fa-light-300.otf"
  "fa-regular-400.ttf=fa-regular-400.otf"
  "fa-solid-900.ttf=fa-solid-900.otf")
file(MAKE_DIRECTORY "${TARGET}")
foreach(pair ${copies})
  string(REPLACE "=" ";" parts "${pair}")
  list(GET parts 0 from)
  list(GET parts 1 to)
  if(EXISTS "${SOURCE}/${from}")
    file(COPY_FILE "${SOURCE}/${from}" "${TARGET}/${to}" ONLY_IF_DIFFERENT)
  else()
    message(WARNING "Font ${SOURCE}/${from} is missing (run scripts/setup.sh)")
  endif()
endforeach()
