// "Did you mean" for a mistyped command, option, preset or parameter name.
#pragma once

#include <string>
#include <vector>

// The candidate closest to `given` when one is close enough to be what was
// meant, else empty. Names are compared as the command line matches them:
// case, blanks, '_' and '-' do not count. A candidate is close when a few
// letters are wrong, missing, extra or swapped (fewer the shorter the name),
// or when `given` is the start of that candidate alone. A tie between two
// equally close candidates suggests neither.
// A name as the command line matches it: lower case, without blanks, '_'
// or '-'.
std::string FoldedName(const std::string& name);

std::string ClosestName(const std::string& given, const std::vector<std::string>& candidates);

// "; did you mean 'NAME'?" for the closest candidate, or `otherwise` when
// none is close.
std::string DidYouMean(const std::string& given, const std::vector<std::string>& candidates,
                       const std::string& otherwise);
