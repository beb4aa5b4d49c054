-- A growable list with the operations scripts expect from native lists.
List = {}
List.__index = List

function List.New(items)
    local list = setmetatable({items = {}}, List)
    for _, v in ipairs(items or {}) do list:Add(v) end
    return list
end

function List:Add(v) table.insert(self.items, v) end
function List:Count() return #self.items end
function List:Get(i) return self.items[i] end
function List:Clear() self.items = {} end
function List:Contains(v)
    for _, item in ipairs(self.items) do
        if item == v then return true end
    end
    return false
end
function List:Remove(v)
    for i, item in ipairs(self.items) do
        if item == v then
            table.remove(self.items, i)
            return true
        end
    end
    return false
end
function List:ToTable() return {unpack(self.items)} end
