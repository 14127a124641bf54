-- SPDX-License-Identifier: MIT
-- SPDX-FileCopyrightText: 2026 Vontair
-- In the HTML manual, a link to another file of the source tree (the
-- developers' guide, say) leads nowhere: keep its text and drop the link.
-- Links within the page and to the web stay.
function Link(link)
  if link.target:match("^#") or link.target:match("^%a[%w+.-]*:") then
    return link
  end
  return link.content
end
