-- A growable list with the operations scripts expect from native lists.
---A growable list with the operations native lists have.
---@class List
---@field items any[] The items.
List = {}
List.__index = List

---A list holding the items of an array (none when omitted).
---@param items any[]?
---@return List
function List.New(items)
    local list = setmetatable({items = {}}, List)
    for _, v in ipairs(items or {}) do list:Add(v) end
    return list
end

---Appends an item.
---@param v any
function List:Add(v) table.insert(self.items, v) end
---How many items it holds.
---@return integer
function List:Count() return #self.items end
---The item at the 1-based index.
---@param i integer
---@return any
function List:Get(i) return self.items[i] end
---Removes every item.
function List:Clear() self.items = {} end
---True when an equal item is in it.
---@param v any
---@return boolean
function List:Contains(v)
    for _, item in ipairs(self.items) do
        if item == v then return true end
    end
    return false
end
---Removes the first equal item; true when one was found.
---@param v any
---@return boolean
function List:Remove(v)
    for i, item in ipairs(self.items) do
        if item == v then
            table.remove(self.items, i)
            return true
        end
    end
    return false
end
---The items as a new array.
---@return any[]
function List:ToTable() return {unpack(self.items)} end
