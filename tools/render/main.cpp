/*
 * Parses and renders under one try block, so a std::exception from either ends as one stderr line
 * and exit code 1.
 */
#include "RenderJob.h"

#include <exception>
#include <iostream>

int main (int argc, char** argv)
{
    try
    {
        render::render (render::parseArguments (argc, argv));
        return 0;
    }
    catch (const std::exception& error)
    {
        std::cerr << "pelorin_render: " << error.what() << '\n';
        return 1;
    }
}
