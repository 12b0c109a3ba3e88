# The union and the difference of each pair of large operands run after the pair's intersection:
# they read the GEOS areas it leaves in the build folder (tests/geometry/lc_path_set_large_test.cpp)
# instead of overlaying the pair in GEOS again. Only the order: a run of some of them (-R) takes
# the others as they come.
foreach(pair stars10000 stars20000 polygons2x2000 arc_stars2000 dense_stars10000 dense_stars20000
             dense_stars50000 fine_dense_stars5000)
    set(base LC_PathSetLarge/LargeCombine.LikeGeos/${pair})
    # GoogleTest's discovery names a parameterised case with its parameter after the name.
    set(first ${base}_intersection "${base}_intersection  # GetParam() = ${pair}_intersection")
    foreach(kind union difference)
        set_tests_properties(${base}_${kind} "${base}_${kind}  # GetParam() = ${pair}_${kind}"
                             PROPERTIES DEPENDS "${first}")
    endforeach()
endforeach()
