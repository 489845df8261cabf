# What a build leaves out for want of a package. Each part that finds its package missing adds
# itself here, and configure ends with one line that names them and the Debian package of each.
set_property(GLOBAL PROPERTY TALLY_SKIPPED "")

# tally_skip(WHAT PACKAGE): WHAT is left out; Debian's PACKAGE brings it.
function(tally_skip what package)
  set_property(GLOBAL APPEND PROPERTY TALLY_SKIPPED "${what} (${package})")
endfunction()

# The programs some tests run are looked for once; a test without its program skips itself.
function(tally_note_missing_programs)
  foreach(pair "valgrind:valgrind:instruction-count guard" "pnmtopng:netpbm:image checks"
               "gnuplot:gnuplot-nox:tour plots" "mawk:mawk:instruction-count guard"
               "tmux:tmux:terminal test" "mandoc:mandoc:manual page lint")
    string(REPLACE ":" ";" parts "${pair}")
    list(GET parts 0 program)
    list(GET parts 1 package)
    list(GET parts 2 what)
    find_program(TALLY_HAVE_${program} ${program})
    if(NOT TALLY_HAVE_${program})
      tally_skip("${what}" ${package})
    endif()
  endforeach()
endfunction()

function(tally_report_skipped)
  get_property(skipped GLOBAL PROPERTY TALLY_SKIPPED)
  if(skipped)
    list(REMOVE_DUPLICATES skipped)
    string(REPLACE ";" ", " skipped "${skipped}")
    message(STATUS "Skipped for want of a package (Debian's in brackets): ${skipped}")
  endif()
endfunction()
