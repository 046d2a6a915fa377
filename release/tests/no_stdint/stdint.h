/* Stands in for a compiler without <stdint.h> (Visual C++ 2005 and 2008):
   a header that includes it fails to compile. */
#error "<stdint.h> is not available to this caller"
